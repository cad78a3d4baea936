// The floating pet panel's frame while a person speaks, on a display at device pixel ratio 2:
// the glow, the avatar and the cards' rings live, each frame advanced and the whole panel
// painted, as a window's backing store paints it.

#include "AppSupport/QuietModel.h"
#include "AppSupport/WidgetRender.h"
#include "Glimmet/VoiceGlow.h"
#include "Moppetry/BotAvatar.h"
#include "Moppetry/BotAvatarModel.h"
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Views/PetOverlay.h"
#include "OffscreenBenchmarks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

using namespace Pemblit;

namespace {

const double clockNow = 1'700'000'000'000.0;

void PetPanelSpeaking(benchmark::State& state)
{
    std::vector<pemblit::JSObject> sent;
    AppModel model("", LocalSettings(QDir::tempPath().toStdString() + "/pemblit-bench"), nullptr,
                   std::make_shared<AllowedPermissions>(), testsupport::quietOptions(true, clockNow, sent));
    model.start();

    PetOverlay panel(model, false);
    testsupport::showOffscreen(panel, PetOverlay::panelSize(model, 3));
    const auto glows = panel.findChildren<Glimmet::VoiceGlow*>();
    const auto avatars = panel.findChildren<Moppetry::BotAvatar*>();
    for (Glimmet::VoiceGlow* glow : glows)
        glow->setActive(true);
    double now = 0;
    for (Glimmet::VoiceGlow* glow : glows)
        glow->setClock([&now] { return now; });
    const double dpr = panel.devicePixelRatioF();
    QImage image(panel.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        now += 1 / 60.0;
        for (Glimmet::VoiceGlow* glow : glows)
            glow->advanceFrame();
        for (Moppetry::BotAvatar* avatar : avatars)
            avatar->model().tick(1 / 60.0);
        testsupport::paintInto(image, panel);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["dpr"] = dpr;
    state.counters["glows"] = double(glows.size());
    state.counters["avatars"] = double(avatars.size());
}
BENCHMARK(PetPanelSpeaking)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2"); // views paint at ratio 2, as on a high-density display
    return runOffscreenBenchmarks<QApplication>(argc, argv, &AppFont::install);
}
