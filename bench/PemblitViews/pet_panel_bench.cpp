// Layout and paint of the floating pet panel at device pixel ratio 2, with a long live
// transcript and five cards, as on every frame while a person speaks; and what a single model
// change costs the panel shown on screen.

#include "AppSupport/QuietModel.h"
#include "AppSupport/WidgetRender.h"
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Views/PetPill.h"
#include "OffscreenBenchmarks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QScrollArea>

using namespace Pemblit;

namespace {

double clockNow = 1'700'000'000'000.0;

std::unique_ptr<AppModel> demoModel()
{
    return testsupport::benchModel(QDir::tempPath().toStdString() + "/pemblit-bench", true, clockNow);
}

std::unique_ptr<AppModel> makeModel()
{
    auto model = demoModel();
    PetState s = model->state();
    std::string transcript;
    for (int i = 0; i < 40; ++i)
        transcript += "and then line " + std::to_string(i) + " of what the person keeps saying ";
    s.partial = transcript;
    PetTask review;
    review.id = "review";
    review.title = "Make this button a softer green";
    review.status = "pending";
    review.createdAt = 50;
    review.sendsAt = clockNow + 2000;
    review.review = PendingReview{{{1, "loop", "Mark 1", std::nullopt}, {2, "arrow", "Mark 2", std::nullopt}}, 2};
    s.tasks.push_back(review);
    PetTask queued = s.tasks[0];
    queued.id = "extra";
    queued.status = "queued";
    queued.createdAt = 60;
    s.tasks.push_back(queued);
    model->setState(std::move(s));
    return model;
}

void PetPanelFrame(benchmark::State& state)
{
    auto model = makeModel();
    PetOverlay panel(*model, false);
    QImage image(PetOverlay::panelSize(*model, 3) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.show();
    int step = 0;
    for (auto _ : state) {
        // A new word of transcript each frame: the layout cache misses, as it does live.
        PetState s = model->state();
        if (state.range(0) == 0)
            s.partial += " w" + std::to_string(step++);
        else
            s.status = "tick " + std::to_string(step++); // a change that leaves the transcript alone
        model->setState(std::move(s));
        const QSize size = PetOverlay::panelSize(*model, panel.pill()->transcriptLines());
        panel.resize(size);
        testsupport::paintInto(image, panel);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cards"] = double(PetOverlay::stack(*model).size());
}
BENCHMARK(PetPanelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Paints `part` at device pixel ratio 2 once each iteration.
void paintEach(benchmark::State& state, QWidget* part)
{
    QImage image(part->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        testsupport::paintInto(image, *part);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The parts alone, to see where a frame goes.
void PetPanelPart(benchmark::State& state)
{
    auto model = makeModel();
    if (state.range(0) == 2) {
        PetState s = model->state();
        for (PetTask& t : s.tasks)
            if (t.status == "editing")
                t.status = "queued";
        model->setState(std::move(s));
    }
    PetOverlay panel(*model, false);
    testsupport::showOffscreen(panel, PetOverlay::panelSize(*model, 3));
    paintEach(state, state.range(0) == 0 ? static_cast<QWidget*>(panel.pill()) : panel.cardList());
}
void SingleCard(benchmark::State& state)
{
    auto model = makeModel();
    PetOverlay panel(*model, false);
    testsupport::showOffscreen(panel, PetOverlay::panelSize(*model, 3));
    QWidget* list = panel.cardList()->widget();
    QWidget* part = list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(int(state.range(0)));
    paintEach(state, part);
    state.SetLabel(part->metaObject()->className());
}
BENCHMARK(SingleCard)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

BENCHMARK(PetPanelPart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What one model change costs the panel on screen: the change itself and the repaint it asks
// for, as the window system draws it (at the scale factor of 2 set in main), with five cards
// while a person speaks hands-free.
std::unique_ptr<AppModel> listeningModel()
{
    auto model = demoModel();
    model->setReviewEdits(false);
    PetState s = model->state();
    s.tasks.clear();
    for (int i = 0; i < 5; ++i) {
        PetTask t;
        t.id = "t" + std::to_string(i);
        t.title = "Edit number " + std::to_string(i) + " of the page";
        t.status = i == 0 ? "editing" : "queued";
        t.createdAt = 100 + i;
        t.projectId = s.activeProjectId;
        s.tasks.push_back(t);
    }
    s.partial = "make the header a little larger and the button a softer green";
    model->setState(std::move(s));
    model->showDemoVoice(false, false);
    return model;
}

struct ShownPanel {
    std::unique_ptr<AppModel> model = listeningModel();
    PetOverlay panel{*model, false};
    ShownPanel()
    {
        panel.setAttribute(Qt::WA_TranslucentBackground);
        panel.setWindowFlags(Qt::FramelessWindowHint);
        panel.resize(PetOverlay::panelSize(*model, panel.pill()->transcriptLines()));
        panel.show();
        settle();
    }
    // Delivers the layout and the repaint the change asked for.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

void PetPanelLevelChange(benchmark::State& state)
{
    ShownPanel shown;
    int step = 0;
    for (auto _ : state) {
        shown.model->setLevel(0.2 + 0.05 * (step++ % 10));
        ShownPanel::settle();
    }
    state.counters["cards"] = double(PetOverlay::stack(*shown.model).size());
}
BENCHMARK(PetPanelLevelChange)->Unit(benchmark::kMillisecond);

// A new state from the helper in which one card's task moved on.
void PetPanelOneCardChange(benchmark::State& state)
{
    ShownPanel shown;
    int step = 0;
    for (auto _ : state) {
        PetState s = shown.model->state();
        s.tasks.back().title = "Edit of the page, step " + std::to_string(step++); // the newest, in view
        shown.model->setState(std::move(s));
        ShownPanel::settle();
    }
}
BENCHMARK(PetPanelOneCardChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    return runOffscreenBenchmarks<QApplication>(argc, argv, &AppFont::install);
}
