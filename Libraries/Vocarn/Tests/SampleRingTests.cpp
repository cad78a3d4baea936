/*
 * Checks the sample ring by itself and then the voice meter that fills a left and a right ring
 * from incoming audio. Ring tests write a rising ramp, so a sample's value tells its absolute
 * position and a window can be checked by its ends. Meter tests call beginInput first to set the
 * rate and channels, then push blocks through receive as an audio callback would, and read levels,
 * windows and stereo frames back. The last test does this from two threads at once.
 */
#include "Vocarn/Audio/SampleRing.h"
#include "Vocarn/Audio/VoiceMeter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

using namespace Vocarn;

namespace {

// Floats hold whole numbers exactly up to 2^24, so ramps of this length can be compared without a
// tolerance.
std::vector<float> ramp(long long count, float from = 0)
{
    std::vector<float> out(static_cast<size_t>(count));
    std::iota(out.begin(), out.end(), from);
    return out;
}

} // namespace

TEST(SampleRing, KeepsOnlyTheNewestCapacity)
{
    SampleRing ring;
    const auto samples = ramp(300000);
    // A single write longer than the ring still counts in full toward total, while only its last
    // 262144 samples stay.
    ring.write(samples.data(), 300000);
    EXPECT_EQ(ring.filled(), 262144);
    EXPECT_EQ(ring.total(), 300000);
    const auto [latest, rate] = ring.latest(3);
    EXPECT_EQ(latest, (std::vector<float>{299997, 299998, 299999}));
    EXPECT_EQ(ring.latest(1000000).first.size(), 262144u);
    EXPECT_EQ(ring.latest(262144).first.front(), 300000 - 262144);
}

TEST(SampleRing, WindowsEndingAtAnAbsolutePosition)
{
    SampleRing ring(64);
    // Several writes wrap the ring.
    for (int i = 0; i < 5; ++i) {
        const auto part = ramp(30, static_cast<float>(30 * i));
        ring.write(part.data(), 30);
    }
    const long long total = ring.total(); // 150; samples 86...149 are held
    // endingAt is exclusive: 10 samples ending at 150 are 140 to 149. Ending at 146, 60 samples
    // start at 86, the oldest one held; 61 would need sample 85, so the whole window is refused
    // and not shortened.
    struct Case {
        long long count, endingAt;
        std::optional<float> first;
    } cases[] = {
        {10, total, 140},
        {10, total - 5, 135},
        {64, total, 86},
        {60, total - 4, 86},
        {61, total - 4, std::nullopt}, // older than what is held
        {10, total + 1, std::nullopt}, // in the future
        {0, total, std::nullopt},
        {-3, total, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto window = ring.latest(c.count, c.endingAt);
        ASSERT_EQ(window.has_value(), c.first.has_value()) << c.count << " ending at " << c.endingAt;
        if (window) {
            EXPECT_EQ(window->size(), static_cast<size_t>(c.count));
            EXPECT_EQ(window->front(), *c.first);
            EXPECT_EQ(window->back(), *c.first + static_cast<float>(c.count - 1));
        }
    }
}

TEST(SampleRing, SecondsNeedARateAndAFiniteDuration)
{
    SampleRing ring(1000);
    const auto samples = ramp(500);
    ring.write(samples.data(), 500);
    // No rate has been set yet, so seconds cannot be turned into samples: the result is empty with
    // rate 0.
    EXPECT_EQ(ring.latestSeconds(1), (std::pair<std::vector<float>, double>{{}, 0}));
    // The reset sets the rate and drops what was held; otherwise the huge request below would
    // return 1000 samples and not 500.
    ring.reset(100);
    ring.write(samples.data(), 500);
    EXPECT_EQ(ring.latestSeconds(0.25).first.size(), 25u);
    // A finite but huge duration is cut to what is held; its sample count would not fit an
    // integer. Infinity, NaN and negative durations give no samples, yet the rate is still
    // reported.
    EXPECT_EQ(ring.latestSeconds(1e300).first.size(), 500u);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0}) {
        const auto [got, rate] = ring.latestSeconds(bad);
        EXPECT_TRUE(got.empty()) << bad;
        EXPECT_EQ(rate, 100);
    }
}

TEST(VoiceMeter, ReadsOnlyOnceAFullWindowArrived)
{
    VoiceMeter meter;
    meter.beginInput(48000, 1);
    std::vector<float> block(1000, 0.25f);
    meter.receive(block.data(), 1000, 1);
    // The window is 1024 samples: 1000 are too few for a reading, though the running RMS is
    // already known, and 24 more complete it.
    EXPECT_FALSE(meter.read());
    EXPECT_EQ(meter.update(), 0);
    EXPECT_NEAR(meter.currentRMS(), 0.25, 1e-6);
    meter.receive(block.data(), 24, 1);
    const auto reading = meter.read();
    ASSERT_TRUE(reading);
    EXPECT_NEAR(reading->rms, 0.25, 1e-6);
    EXPECT_NEAR(meter.update(), 0.25, 1e-6);
    // Mono input feeds both rings alike and gives no stereo frame.
    EXPECT_EQ(meter.left().total(), meter.right().total());
    EXPECT_FALSE(meter.stereoFrame());
    // 0.01 s at 48000 samples per second is 480 samples.
    EXPECT_EQ(meter.recentSamples(0.01).first.size(), 480u);
}

TEST(VoiceMeter, StereoWindowsEndAtTheSameSample)
{
    VoiceMeter meter;
    meter.beginInput(48000, 2);
    std::vector<float> interleaved(2 * 2048);
    for (int i = 0; i < 2048; ++i) {
        interleaved[static_cast<size_t>(2 * i)] = static_cast<float>(std::sin(i * 0.1));
        interleaved[static_cast<size_t>(2 * i + 1)] = static_cast<float>(std::sin(i * 0.1));
    }
    meter.receive(interleaved.data(), 2048, 2);
    // The left ring runs ahead by 100 samples of something else.
    std::vector<float> extra(100, 1.0f);
    {
        // The test writes to the ring directly, so it takes the ring's lock itself.
        std::lock_guard guard(meter.left().lock);
        meter.left().write(extra.data(), 100);
    }
    // The left ring now ends at 2148 and the right at 2048. Taking the newest samples of each
    // would pair the constant 1 with the sine, so both windows have to end at a position the two
    // rings share.
    const auto frame = meter.stereoFrame();
    ASSERT_TRUE(frame);
    // Pairs aligned by absolute position: identical windows, so no level difference.
    EXPECT_NEAR(frame->cues.level, 0, 1e-6);
    const auto recent = meter.recentStereo(0.01);
    EXPECT_EQ(recent.left, recent.right);
    EXPECT_EQ(recent.left.size(), 480u);
}

TEST(VoiceMeter, BufferCallbacksAndObservedProperties)
{
    VoiceMeter meter;
    meter.beginInput(16000, 1);
    int first = 0, second = 0;
    QUuid secondId;
    const QUuid firstId = meter.addBufferHandler([&](const AudioBuffer& buffer) {
        ++first;
        EXPECT_EQ(buffer.frames, 8);
        // Added while a buffer is being dispatched: called from the next buffer on.
        if (first == 1)
            secondId = meter.addBufferHandler([&](const AudioBuffer&) { ++second; });
    });
    std::vector<float> block(8, 0.1f);
    meter.receive(block.data(), 8, 1);
    EXPECT_EQ(second, 0);
    meter.receive(block.data(), 8, 1);
    EXPECT_EQ(second, 1);
    // The second handler stays registered, so the third buffer raises only its count: first
    // remains 2 and second becomes 2.
    meter.removeBufferHandler(firstId);
    meter.receive(block.data(), 8, 1);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);

    int changes = 0;
    QObject::connect(&meter, &VoiceMeter::stereoInputChanged, [&] { ++changes; });
    meter.setStereoInput("USB");
    meter.setStereoInput("USB");
    // Setting the same name again sends no further signal.
    EXPECT_EQ(changes, 1);
    // Stopping a stopped meter changes nothing.
    meter.stop();
    EXPECT_EQ(meter.stereoInput(), "USB");
    EXPECT_FALSE(meter.isRunning());
}

TEST(VoiceMeter, RingsFilledOnAnotherThreadAreNeverTorn)
{
    VoiceMeter meter;
    meter.beginInput(48000, 2);
    std::atomic<bool> done = false;
    std::thread audio([&] {
        std::vector<float> block(2 * 256);
        for (int round = 0; round < 2000; ++round) {
            // Every block is one constant value on both channels.
            std::fill(block.begin(), block.end(), static_cast<float>(round % 7));
            meter.receive(block.data(), 256, 2);
        }
        done = true;
    });
    int checked = 0;
    // If the audio thread finishes before any window was compared, the loop goes on until one has
    // been; the filled rings still provide it.
    while (!done || checked == 0) {
        if (auto window = meter.recentStereo(256.0 / 48000); !window.left.empty()) {
            // A window may span two blocks with different values, so the check compares the
            // channels with each other and not with one constant.
            ASSERT_EQ(window.left, window.right);
            ++checked;
        }
        meter.read();
    }
    audio.join();
    EXPECT_GT(checked, 0);
}
