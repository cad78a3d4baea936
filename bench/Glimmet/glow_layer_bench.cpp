#include "Glimmet/VoiceGlowConfig.h"
#include "Glimmet/VoiceGlowEngine.h"
#include "Glimmet/VoiceGlowLayers.h"
#include "Glimmet/VoiceGlowShader.h"
#include "OffscreenBenchmarks.h"

#include <QGuiApplication>


#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <benchmark/benchmark.h>

using namespace Glimmet;

namespace {

// A settled frame of a glow of `size` points, its level held at 0.6.
struct Settled {
    QSizeF size;
    VoiceGlowConfig config;
    VoiceGlowFrame frame;
    Settled(QSizeF s, VoiceGlowConfig c) : size(s), config(std::move(c))
    {
        VoiceGlowEngine engine;
        VoiceGlowInput input;
        input.level = 0.6;
        input.active = true;
        for (int i = 0; i < 90; ++i)
            frame = engine.step(i / 60.0, input, config, {size.width(), size.height()});
    }
};

// The standard glow along a 1440 x 900 screen.
struct Screen : Settled {
    Screen()
        : Settled({1440, 900}, VoiceGlowConfig::make(VoiceGlowType::standard, true, VoiceGlowColorVariant::colorful, 12,
                                                     false, VoiceGlowOptions()))
    {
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

// The pet pill's glow as the pet panel draws it: 180 x 84 points at 1x and 2x, light look, shader
// layers at half the device's density and the band at its own, on a thread of the global pool (where
// the painter fills in place; from the main thread it shares clipped fills out to its own threads).
// The time is the whole process's.
void glowPillFrame(benchmark::State& state)
{
    const int dpr = int(state.range(0));
    const Settled pill({180, 84}, VoiceGlowConfig::make(VoiceGlowType::pill, false, VoiceGlowColorVariant::colorful, 32,
                                                        false, VoiceGlowOptions()));
    QImage target(180 * dpr, 84 * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QSemaphore done;
        QThreadPool::globalInstance()->start([&] {
            QPainter painter(&target);
            VoiceGlowLayers(pill.frame, pill.config, pill.size).paint(painter, {true, 0.5 * dpr});
            painter.end();
            done.release();
        });
        done.acquire();
    }
}
BENCHMARK(glowPillFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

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
