// One analysed and rendered orb frame: FFT 1024 + features, follower, preset frame, lean, paint at 2×.
#include "Vocarn/Audio/SpectrumAnalyser.h"
#include "Vocarn/Audio/VoiceFollower.h"
#include "Vocarn/Engine/FrameMath.h"
#include "Vocarn/Engine/Lean.h"
#include "Vocarn/Render/Painter.h"
#include "OffscreenBenchmarks.h"

#include <QGuiApplication>


#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace Vocarn;

namespace {

// Times the stages of an orb frame separately: mono analysis feeding the follower, stereo
// analysis, the ring field, and painting. Test signals, frames and point arrays are built before
// each timed loop, so their cost stays out of the results. The three paint benchmarks share one
// loop and differ only in the two flags that add light or tube data to otherwise identical rings.
std::vector<float> voice()
{
    std::vector<float> samples(1024);
    // Sample i lies at i / 48000 s, the rate later passed to the analyser. The 1024 samples span
    // about 21.3 ms, or some 4.7 cycles of 220 Hz and 38.4 of 1800 Hz.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * i / 48000.0)
                                        + 0.1 * std::sin(2 * std::numbers::pi * 1800 * i / 48000.0));
    return samples;
}

// Rings like the ring look's: six tilted circles of 140 points.
OrbFrame rings(double size, bool lit, bool tube)
{
    OrbFrame frame;
    for (int r = 0; r < 6; ++r) {
        Stroke s;
        const double tilt = 0.3 + 0.1 * r;
        for (int j = 0; j < 140; ++j) {
            // Dividing by 140, not 139, leaves the last point one step short of the first, so the
            // closed stroke has no doubled point.
            const double th = 2 * std::numbers::pi * j / 140;
            // Points are stored flat as x, y, so 140 points make 280 entries, against one entry
            // per point in a and z.
            s.pts.push_back(size / 2 + 0.28 * size * std::cos(th + r));
            s.pts.push_back(size / 2 + 0.28 * size * std::sin(th + r) * std::cos(tilt));
            s.a.push_back(0.8);
        }
        if (tube)
            s.z = std::vector<double>(140, 0.1 * r - 0.3);
        s.w = 1.85;
        s.closed = true;
        frame.strokes.push_back(std::move(s));
    }
    // Centre and radius repeat the ring geometry above (100, 100 and 56 for size 200), so change
    // them together.
    if (lit)
        frame.light = FrameLight{size / 2, size / 2, 0.28 * size,
                                 {{0, 255, 150, 90}, {0.24, 255, 80, 170}, {0.58, 90, 92, 255}, {0.84, 170, 90, 255}, {1, 255, 150, 90}},
                                 0.3, 0.9, 0.5, {{size / 2 + 40, size / 2, 28, 0.7}}, 0.02};
    if (tube)
        frame.tube = FrameTube{1, 0, 0, 2, 0.69, 0, 0, 0.9, 0.93, 1, 1, 0};
    return frame;
}

void paintOnce(benchmark::State& state, bool lit, bool tube)
{
    // 400 pixels at ratio 2 give 200 logical units a side, matching the size passed to rings.
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const OrbFrame frame = rings(200, lit, tube);
    const PaintStyle style{true, std::nullopt, GlowTint{RGB(92, 224, 150), 0.8}};
    for (auto _ : state) {
        // Without this clear each frame would blend over the last one; its cost is part of the
        // measured time.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintFrame(painter, frame, style);
    }
}

} // namespace

static void Analysis(benchmark::State& state)
{
    SpectrumAnalyser analyser(1024);
    VoiceFollower follower;
    const auto samples = voice();
    for (auto _ : state) {
        const MeterReading reading = analyser.analyse(samples, 48000);
        // The follower outlives the loop, so state carries over between passes; each reading goes
        // in before the step that advances by the same 1/60 s.
        follower.read(reading, 0.85, 1.0 / 60);
        benchmark::DoNotOptimize(follower.step(1.0 / 60, FollowerConfig{}, false));
    }
}
BENCHMARK(Analysis)->Unit(benchmark::kMicrosecond);

static void StereoAnalysis(benchmark::State& state)
{
    SpectrumAnalyser analyser(1024);
    const auto samples = voice();
    for (auto _ : state)
        benchmark::DoNotOptimize(analyser.stereoFrame(samples, samples, 48000));
}
BENCHMARK(StereoAnalysis)->Unit(benchmark::kMicrosecond);

// The ring look's skin field at the points of one frame: six rings of 140.
static void RingField(benchmark::State& state)
{
    std::vector<double> x, y, z;
    for (int j = 0; j < 6 * 140; ++j) {
        // The angle runs on past a full turn, while integer division picks the ring: j = 140 is
        // back at the start angle, on ring 1 with tilt 0.4.
        const double th = 2 * std::numbers::pi * j / 140, tilt = 0.3 + 0.1 * (j / 140);
        x.push_back(std::cos(th));
        y.push_back(std::sin(th) * std::cos(tilt));
        z.push_back(std::sin(th) * std::sin(tilt));
    }
    std::vector<double> d(x.size());
    double t = 0;
    for (auto _ : state) {
        // Time moves on each pass, so the field is made anew for a different t and that cost is
        // counted.
        t += 1.0 / 60;
        skinField(0.05, 0.02, t, 1.75).evaluate(x.data(), y.data(), z.data(), d.data(), d.size());
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(RingField)->Unit(benchmark::kMicrosecond);

static void LitFrame(benchmark::State& state) { paintOnce(state, true, false); }
BENCHMARK(LitFrame)->Unit(benchmark::kMillisecond);

static void TubeFrame(benchmark::State& state) { paintOnce(state, false, true); }
BENCHMARK(TubeFrame)->Unit(benchmark::kMillisecond);

static void PlainFrame(benchmark::State& state) { paintOnce(state, false, false); }
BENCHMARK(PlainFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks<QGuiApplication>(argc, argv);
}
