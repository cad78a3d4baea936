// One frame of a resting pet's moment as its window draws it, at the scale factor of 2 set in
// main: the pet asks for its frame and the window repaints the pet's rectangle, with whatever
// lies under the pet (the pet panel's pill and shadows, the workspace's talk card). The pet
// drawn alone into an image is the part of that frame no window can save. CPU counts every
// thread. Also the pet's square in the whole workspace, and the pill's rectangle as the glow over
// it has it repainted on each of its frames.

#include "AppSupport/QuietModel.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/Presence/Presence.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Views/PetPill.h"
#include "Pemblit/Workspace/TalkCard.h"
#include "Pemblit/Workspace/WorkspaceView.h"
#include "Moppetry/BotAvatarModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPainter>

using namespace Pemblit;

namespace {

struct Rig {
    double now = 1'700'000'000'000.0;
    std::vector<pemblit::JSObject> sent;
    std::unique_ptr<AppModel> model =
        testsupport::quietModel(QDir::tempPath().toStdString() + "/pemblit-pet-frame-bench",
                                std::make_shared<AllowedPermissions>(), testsupport::quietOptions(false, now, sent), false);
};

// Shows `window` translucent and frameless, as the pet panel is (or opaque, as the workspace
// is), and paints what showing it asked for.
void show(QWidget& window, QSize size, bool translucent = true)
{
    if (translucent) {
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.setWindowFlags(Qt::FramelessWindowHint);
    }
    window.resize(size);
    window.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Arg 1: the pet's frame in a still pose; 2: its frame while it moves, the simulation a thirtieth
// of a second further each time; 0: the same rectangle repainted with the pet hidden, what lies
// under it.
void frames(benchmark::State& state, QWidget& window)
{
    Presence* presence = window.findChild<Presence*>();
    if (!presence) {
        state.SkipWithError("no pet");
        return;
    }
    const bool pet = state.range(0) >= 1;
    const bool moving = state.range(0) == 2;
    const QRect square(presence->mapTo(&window, QPoint()), presence->size());
    presence->setVisible(pet);
    for (auto _ : state) {
        if (moving)
            presence->avatar()->model().tick(1.0 / 30);
        if (pet)
            presence->avatar()->update();
        else
            window.update(square);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    state.SetLabel(std::to_string(presence->width()) + (moving ? " px pet moving" : pet ? " px pet" : " px under the pet"));
}

void PetFrameInPanel(benchmark::State& state)
{
    Rig rig;
    PetOverlay panel(*rig.model, false);
    show(panel, PetOverlay::panelSize(*rig.model, 0));
    frames(state, panel);
}
BENCHMARK(PetFrameInPanel)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void PetFrameInTalkCard(benchmark::State& state)
{
    Rig rig;
    TalkCard card(*rig.model);
    show(card, QSize(645, 140));
    frames(state, card);
}
BENCHMARK(PetFrameInTalkCard)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void PetFrameInWorkspace(benchmark::State& state)
{
    Rig rig;
    WorkspaceView view(*rig.model);
    show(view, QSize(940, 710), false);
    frames(state, view);
}
BENCHMARK(PetFrameInWorkspace)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The pill's rectangle repainted with the pet hidden, as the glow over it asks on each of its
// frames: the panel's shapes, the pill, its buttons and its label, each from its kept drawing.
void PillUnderTheGlow(benchmark::State& state)
{
    Rig rig;
    PetOverlay panel(*rig.model, false);
    show(panel, PetOverlay::panelSize(*rig.model, 0));
    if (Presence* presence = panel.findChild<Presence*>())
        presence->hide();
    const QRect pill = panel.pill()->geometry();
    for (auto _ : state) {
        panel.update(pill);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(PillUnderTheGlow)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void PetAlone(benchmark::State& state)
{
    Rig rig;
    Presence presence(*rig.model, double(state.range(0)), true);
    presence.setAttribute(Qt::WA_DontShowOnScreen);
    presence.show();
    QImage image(presence.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        presence.avatar()->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(PetAlone)->Arg(36)->Arg(72)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    testsupport::ensureOffscreenApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
