// One frame of one avatar: 96 pt box at 2x scale, per finish, and the working pets as the app shows them;
// the plastic bake on its own.
#include "Moppetry/BotAvatarDrawConfig.h"
#include "Moppetry/BotAvatarForm.h"
#include "Moppetry/BotAvatarFrame.h"
#include "Moppetry/BotAvatarShapes.h"
#include "Moppetry/BotAvatarSim.h"

#include "OffscreenBenchmarks.h"

#include <QGuiApplication>

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace Moppetry;

namespace {

void frame(benchmark::State& state, BotAvatarShading shading, bool animated,
           BotAvatarType type = BotAvatarType::droid, double box = 96, int scale = 2,
           BotAvatarState mood = BotAvatarState::default_) {
    BotAvatarDrawConfig cfg(type);
    cfg.shading = shading;
    cfg.still = true; // bake at once so every measured frame is a plastic frame
    BotAvatarRenderState render;
    BotAvatarSim sim(0.5, mood);
    QImage image(int(box * 1.5 * scale), int(box * 1.5 * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    {
        QPainter warm(&image);
        drawBotAvatarFrame(warm, box, sim.pose(), cfg, render);
    }
    for (auto _ : state) {
        if (animated) sim.update(1 / 60.0);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawBotAvatarFrame(painter, box, sim.pose(), cfg, render);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void bake(benchmark::State& state) {
    const int N = int(state.range(0));
    const QPainterPath& path = *shapePath(BotAvatarType::cat);
    for (auto _ : state) {
        BotAvatarForm form = bakeBotAvatarForm(rasterizeBotAvatarOutline(path, N), N, 9.75);
        benchmark::DoNotOptimize(form.ao.data());
    }
}

} // namespace

BENCHMARK_CAPTURE(frame, flat, BotAvatarShading::flat, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, crisp, BotAvatarShading::crisp, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, smooth, BotAvatarShading::smooth, true)->Unit(benchmark::kMillisecond);
// The cloud's outline is five overlapping circles: the costliest outline to fill.
BENCHMARK_CAPTURE(frame, smooth_cloud, BotAvatarShading::smooth, true, BotAvatarType::cloud)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, flat_cloud, BotAvatarShading::flat, true, BotAvatarType::cloud)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, plastic_still, BotAvatarShading::plastic, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, plastic_animated, BotAvatarShading::plastic, true)->Unit(benchmark::kMillisecond);
// The default working pet in the pet panel and the talk card at a scale of 1, as an unscaled screen shows it.
BENCHMARK_CAPTURE(frame, plastic_working_36_at_1x, BotAvatarShading::plastic, true, BotAvatarType::clover, 36, 1,
                  BotAvatarState::working)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frame, plastic_working_72_at_1x, BotAvatarShading::plastic, true, BotAvatarType::clover, 72, 1,
                  BotAvatarState::working)->Unit(benchmark::kMicrosecond);
BENCHMARK(bake)->Arg(64)->Arg(96)->Arg(128)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
