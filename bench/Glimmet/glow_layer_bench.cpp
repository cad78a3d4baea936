#include "Glimmet/VoiceGlowConfig.h"
#include "Glimmet/VoiceGlowEngine.h"
#include "Glimmet/VoiceGlowLayers.h"
#include "Glimmet/VoiceGlowShader.h"
#include "OffscreenBenchmarks.h"

#include <QGuiApplication>


#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace Glimmet;

namespace {

// A settled frame of the standard glow along a 1440 x 900 screen.
struct Screen {
    QSizeF size{1440, 900};
    VoiceGlowConfig config = VoiceGlowConfig::make(VoiceGlowType::standard, true, VoiceGlowColorVariant::colorful, 12,
                                                   false, VoiceGlowOptions());
    VoiceGlowFrame frame;
    Screen()
    {
        VoiceGlowEngine engine;
        VoiceGlowInput input;
        input.level = 0.6;
        input.active = true;
        for (int i = 0; i < 90; ++i)
            frame = engine.step(i / 60.0, input, config, {size.width(), size.height()});
    }
};

void glowPixelLayers(benchmark::State& state)
{
    const Screen screen;
    const auto args = VoiceGlowLayers(screen.frame, screen.config, screen.size).arguments();
    for (auto _ : state)
        for (const auto& layer : args)
            benchmark::DoNotOptimize(voiceGlowLayer(layer, 0.5));
}
BENCHMARK(glowPixelLayers)->Unit(benchmark::kMillisecond);

void glowWholeFrame(benchmark::State& state)
{
    const Screen screen;
    QImage target(1440, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::black);
        QPainter painter(&target);
        VoiceGlowLayers(screen.frame, screen.config, screen.size).paint(painter, {state.range(0) != 0, 0.5});
    }
}
BENCHMARK(glowWholeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// What the whole frame spends clearing its 1440 x 900 target, which is not the glow's own work.
void clearTarget(benchmark::State& state)
{
    QImage target(1440, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::black);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(clearTarget)->Unit(benchmark::kMillisecond);

void glowEngineStep(benchmark::State& state)
{
    Screen screen;
    VoiceGlowEngine engine;
    VoiceGlowInput input;
    input.level = 0.6;
    input.active = true;
    double t = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.step(t += 1 / 60.0, input, screen.config, {1440, 900}));
}
BENCHMARK(glowEngineStep);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
