// One microphone buffer (2048 samples, 85 ms at 24000 Hz) through the voice processor, while a
// segment is open (the costliest path: filter, level sort, gain ramp, conversion, audio event).

#include "Pemblit/VoiceProcessor/VoiceProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

static void BM_ProcessTapBuffer(benchmark::State& state)
{
    std::vector<std::vector<float>> frames(8, std::vector<float>(2048));
    long n = 0;
    for (auto& frame : frames)
        for (float& s : frame) {
            double t = double(n++) / 24000;
            // Speech-like: a 180 Hz voice with harmonics, its loudness swinging four times a second.
            double envelope = 0.05 + 0.04 * std::sin(2 * std::numbers::pi * 4 * t);
            s = float(envelope * (std::sin(2 * std::numbers::pi * 180 * t) + 0.5 * std::sin(2 * std::numbers::pi * 360 * t)));
        }
    Pemblit::VoiceProcessor processor;
    processor.beginListening(false);
    double now = 1.7e12;
    size_t i = 0;
    for (auto _ : state) {
        now += 2048.0 / 24;
        auto result = processor.process(frames[i++ % frames.size()], now);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ProcessTapBuffer);

BENCHMARK_MAIN();
