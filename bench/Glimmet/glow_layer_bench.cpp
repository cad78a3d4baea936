#include "Glimmet/GlowBlur.h"
#include "Glimmet/VoiceGlowBand.h"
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

// Runs `draw` on a thread of the global pool and waits for it.
template <typename Draw>
void onPool(Draw&& draw)
{
    QSemaphore done;
    QThreadPool::globalInstance()->start([&] {
        draw();
        done.release();
    });
    done.acquire();
}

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

// The light-look pill glow of `size` points settled, drawn by `draw` each iteration on a thread of the
// global pool (where the painter fills in place; from the main thread it shares clipped fills out to
// its own threads) at the device ratio of the benchmark's argument.
template <typename Draw>
void drawPill(benchmark::State& state, QSizeF size, Draw&& draw)
{
    const int dpr = int(state.range(0));
    const Settled pill(size, VoiceGlowConfig::make(VoiceGlowType::pill, false, VoiceGlowColorVariant::colorful, 32,
                                                   false, VoiceGlowOptions()));
    QImage target((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        onPool([&] {
            QPainter painter(&target);
            draw(painter, pill, dpr);
        });
    }
}

// The pet pill's glow as the pet panel draws it: 180 x 84 points at 1x and 2x, shader layers at half
// the device's density and the band at its own. The time is the whole process's.
void glowPillFrame(benchmark::State& state)
{
    drawPill(state, {180, 84}, [](QPainter& painter, const Settled& pill, int dpr) {
        VoiceGlowLayers(pill.frame, pill.config, pill.size).paint(painter, {true, 0.5 * dpr});
    });
}
BENCHMARK(glowPillFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The band alone (its two stroked layers and the light look's wash) of the pill as the panel sizes
// it, 228 x 64 points.
void glowPillBand(benchmark::State& state)
{
    drawPill(state, {228, 64}, [](QPainter& painter, const Settled& pill, int dpr) {
        VoiceGlowBand(pill.frame, pill.config, pill.size).paint(painter, dpr);
    });
}
BENCHMARK(glowPillBand)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The blur on a band-sized layer with a soft stripe of ink, at the sigmas of the pill's layers
// (boxes of radius 1 and 2) and a wide one.
void glowBlur(benchmark::State& state)
{
    const double sigma = state.range(0) / 10.0;
    QImage source(190, 44, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    for (int y = 14; y < 30; ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x % 200, 90, 160, 200));
    for (auto _ : state) {
        QImage image = source.copy();
        blurImage(image, sigma);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(glowBlur)->Arg(10)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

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
