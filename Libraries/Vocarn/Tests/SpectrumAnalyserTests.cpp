/*
 * Checks spectrum and stereo analysis against values worked out by hand or by a direct sum.
 * Synthetic signals go through spectrum() and magnitudes(), through analyse(), which also folds
 * its window into the running average behind smoothed(), and through stereoFrame(), which compares
 * two channels. That average outlives a call, so the number and order of analyse() calls on one
 * analyser decide what a later check sees. The last test covers the JSON form of the direction
 * cues.
 */
#include "Vocarn/Audio/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

using namespace Vocarn;

namespace {

// Makes n samples of a sine, with the phase in radians. A frequency that is a whole multiple of
// rate / n fits whole cycles into the window, which keeps its energy within a few bins: 937.5 Hz
// at 48000 gives 20 cycles in 1024 samples.
std::vector<float> tone(int n, double hz, double rate, double amplitude = 0.5, double phase = 0)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate + phase));
    return out;
}

// The first index wins a tie, and an empty vector gives 0, the same answer as a peak in bin 0.
size_t peak(const std::vector<float>& values)
{
    return static_cast<size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

} // namespace

TEST(SpectrumAnalyser, BinsMatchADirectDFTOfTheWindowedSamplesDividedByN)
{
    constexpr int n = 256;
    SpectrumAnalyser analyser(n);
    // The fixed seed makes a failure repeat with the same samples.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> samples(n);
    for (float& s : samples)
        s = uniform(random);

    const auto [re, im] = analyser.spectrum(samples);
    ASSERT_EQ(re.size(), static_cast<size_t>(n / 2));
    ASSERT_EQ(im.size(), static_cast<size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k) {
        std::complex<double> sum = 0;
        for (int j = 0; j < n; ++j) {
            // A Blackman window of period n, not n − 1; the analyser has to use the same form for
            // the bins to agree within the tolerance.
            const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * j / n) + 0.08 * std::cos(4 * std::numbers::pi * j / n);
            sum += samples[static_cast<size_t>(j)] * w * std::polar(1.0, -2 * std::numbers::pi * k * j / n);
        }
        EXPECT_NEAR(re[static_cast<size_t>(k)], sum.real() / n, 2e-5) << "bin " << k;
        // Bin 0 carries no imaginary part (the packed Nyquist term is dropped).
        EXPECT_NEAR(im[static_cast<size_t>(k)], k == 0 ? 0.0 : sum.imag() / n, 2e-5) << "bin " << k;
    }
    EXPECT_EQ(analyser.log2n(), 8u);
}

TEST(SpectrumAnalyser, ToneLightsItsOwnBinsAndSilenceLightsNone)
{
    SpectrumAnalyser analyser(1024);
    const double rate = 48000;
    // Bin 20 of 46.875 Hz.
    const MeterReading reading = analyser.analyse(tone(1024, 937.5, rate), rate);
    ASSERT_EQ(reading.spectrum.size(), 512u);
    EXPECT_DOUBLE_EQ(reading.binHz, 46.875);
    EXPECT_NEAR(reading.rms, 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_EQ(peak(analyser.smoothed()), 20u);
    // Half the windowed amplitude after one call: 0.5 × 0.42 / 2 / 2 ≈ −25.6 dB, above the −30 dB top.
    EXPECT_NEAR(analyser.smoothed()[20], 0.0525, 1e-3);
    EXPECT_FLOAT_EQ(reading.spectrum[20], 1.0f);
    EXPECT_LT(reading.spectrum[300], 0.3f);

    // A fresh analyser, because the first one still holds the tone in its running average and
    // would not read as silent.
    SpectrumAnalyser quiet(1024);
    const MeterReading silent = quiet.analyse(std::vector<float>(1024, 0.0f), rate);
    EXPECT_EQ(silent.rms, 0.0);
    for (float level : silent.spectrum)
        EXPECT_EQ(level, 0.0f);
}

TEST(SpectrumAnalyser, SmoothingHalvesTowardEachNewWindow)
{
    SpectrumAnalyser analyser(1024);
    const auto loud = tone(1024, 937.5, 48000);
    // magnitudes() must leave the running average alone, or the first analyse() would not land on
    // half. From zero the average goes to 0.5m, then 0.5 × 0.5m + 0.5m = 0.75m, and a silent
    // window halves that to 0.375m.
    const float magnitude = analyser.magnitudes(loud)[20];
    analyser.analyse(loud, 48000);
    EXPECT_NEAR(analyser.smoothed()[20], 0.5f * magnitude, 1e-6);
    analyser.analyse(loud, 48000);
    EXPECT_NEAR(analyser.smoothed()[20], 0.75f * magnitude, 1e-6);
    analyser.analyse(std::vector<float>(1024, 0.0f), 48000);
    EXPECT_NEAR(analyser.smoothed()[20], 0.375f * magnitude, 1e-6);
}

TEST(SpectrumAnalyser, IdenticalChannelsHaveNoDirection)
{
    SpectrumAnalyser analyser(1024);
    std::vector<float> mix(1024);
    const auto a = tone(1024, 400, 48000, 0.3), b = tone(1024, 2500, 48000, 0.2);
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = a[i] + b[i];
    const StereoFrame frame = analyser.stereoFrame(mix, mix, 48000);
    EXPECT_NEAR(frame.cues.level, 0, 1e-9);
    EXPECT_NEAR(frame.cues.phase, 0, 1e-9);
    ASSERT_EQ(frame.features.size(), static_cast<size_t>(StereoBands::featureCount));
    for (int c = 0; c < 13; ++c)
        EXPECT_NEAR(frame.features[static_cast<size_t>(c)], 0, 1e-9);
    // Phase band 2 (500...800 Hz) catches the leakage of the 400 Hz tone; band 0 holds it.
    EXPECT_NEAR(frame.features[13], 1, 1e-9);
    // 1 and 0 are the cosine and sine of a zero phase difference.
    EXPECT_NEAR(frame.features[14], 0, 1e-9);
    // Level band 1 (250...400) and 10 (2200...2800) hold the tones.
    EXPECT_NEAR(frame.coherence[2], 1, 1e-6);
    EXPECT_NEAR(frame.coherence[9], 1, 1e-6);
}

TEST(SpectrumAnalyser, SilentChannelsGiveTheFloorValues)
{
    SpectrumAnalyser analyser(1024);
    const std::vector<float> zero(1024, 0.0f);
    const StereoFrame frame = analyser.stereoFrame(zero, zero, 48000);
    EXPECT_EQ(frame.cues.level, 0);
    EXPECT_EQ(frame.cues.phase, 0);
    EXPECT_NEAR(frame.power, -240, 1e-9);
    for (int c = 0; c < 13; ++c) {
        // This is about −236.99 dB, some 3 dB over the −240 of the whole frame. Silence thus
        // yields a finite number where a plain logarithm of zero would give minus infinity.
        EXPECT_NEAR(frame.bandPower[static_cast<size_t>(c)], 10 * std::log10(2e-24), 1e-9);
        EXPECT_EQ(frame.coherence[static_cast<size_t>(c)], 0);
    }
    for (size_t i = 13; i < 25; ++i)
        EXPECT_EQ(frame.features[i], 0);
}

TEST(SpectrumAnalyser, SwappingChannelsEqualsMirroring)
{
    SpectrumAnalyser analyser(1024);
    const auto left = tone(1024, 700, 48000, 0.4);
    // Half the amplitude of the left is about 6 dB down, well past the 1 that the level cue has to
    // exceed, and the 0.8 rad shift gives the phase something to mirror.
    const auto right = tone(1024, 700, 48000, 0.2, 0.8);
    StereoFrame straight = analyser.stereoFrame(left, right, 48000);
    const StereoFrame swapped = analyser.stereoFrame(right, left, 48000);
    EXPECT_GT(std::abs(straight.cues.level), 1);
    EXPECT_LT(straight.cues.level, 0); // the left is louder
    straight.mirror();
    EXPECT_NEAR(straight.cues.level, swapped.cues.level, 1e-6);
    EXPECT_NEAR(straight.cues.phase, swapped.cues.phase, 1e-6);
    for (size_t i = 0; i < 25; ++i)
        EXPECT_NEAR(straight.features[i], swapped.features[i], 1e-6) << i;
    for (size_t c = 0; c < 13; ++c) {
        EXPECT_NEAR(straight.bandPower[c], swapped.bandPower[c], 1e-6);
        EXPECT_NEAR(straight.coherence[c], swapped.coherence[c], 1e-6);
    }
    StereoFrame twice = swapped;
    twice.mirror();
    twice.mirror();
    // Compared exactly, without a tolerance: mirroring twice must not leave any rounding behind in
    // the features.
    EXPECT_EQ(twice.features, swapped.features);
}

TEST(SpectrumAnalyser, StereoSumsStopBelow9kHz)
{
    SpectrumAnalyser analyser(1024);
    // 9000 Hz and above never enter: a tone at 9375 Hz (bin 200) leaves the left silent in every band.
    const auto high = tone(1024, 9375, 48000, 0.5);
    const std::vector<float> zero(1024, 0.0f);
    const StereoFrame frame = analyser.stereoFrame(high, zero, 48000);
    // Bins are 46.875 Hz apart, so bin 192 sits at exactly 9000 Hz and is already out. The limit
    // of −150 rather than the silent floor leaves room for float rounding in the transform.
    EXPECT_LT(frame.bandPower[12], -150);
    // 8953 Hz (bin 191) is the last bin in.
    const StereoFrame edge = analyser.stereoFrame(tone(1024, 8953.125, 48000, 0.5), zero, 48000);
    EXPECT_GT(edge.bandPower[12], -60);
}

TEST(DirectionCues, JSONHasExactlyLevelAndPhase)
{
    const DirectionCues cues{3.5, -90};
    EXPECT_EQ(cues.toJSON(), R"({"level":3.5,"phase":-90})");
    EXPECT_EQ(DirectionCues::fromJSON(cues.toJSON()), cues);
    // A missing key, a number given as a string, an array and text that is not JSON must all give
    // an empty result, not cues filled with defaults.
    for (const char* bad : {R"({"level":1})", R"({"phase":1})", R"({"level":"1","phase":2})", "[1,2]", "nope"})
        EXPECT_FALSE(DirectionCues::fromJSON(bad)) << bad;
}
