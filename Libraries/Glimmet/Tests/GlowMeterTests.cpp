/*
 * Follows samples from a played file to the meter's figures: SampleRing keeps the newest ones,
 * SpectrumAnalyser turns a block into rms and bands, and VoiceMeter joins them to a playback. The
 * fixture gives the meter a playback that moves only when a test pulls frames from it, so block
 * sizes and timing are exact. Ring and handlers are filled during the pull, while the end of a
 * file is queued for the event loop and takes effect in processEvents. Start returns an error or
 * nothing, so a false result means success.
 */
#include "Glimmet/SampleRing.h"
#include "Glimmet/SpectrumAnalyser.h"
#include "Glimmet/VoiceMeter.h"
#include "Glimmet/WavFile.h"

#include "Support/TemporaryFolder.h"

#include "GlowTestApp.h"
#include "GlowTestAudio.h"

#include <QIODevice>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <thread>

using namespace Glimmet;

namespace {

using GlimmetTest::app;

using GlimmetTest::ManualPlayback;
using GlimmetTest::sine;
using GlimmetTest::wav;

// The factory gives each playback to the meter, and `playback` only points at the newest one, so
// use it only while the meter still holds that output. The folder is declared before the meter and
// so outlives it.
struct GlowMeter : ::testing::Test {
    pemblit::testsupport::TemporaryFolder folder{"glimmet"};
    VoiceMeter meter;
    ManualPlayback* playback = nullptr;
    int outputsMade = 0;

    void SetUp() override
    {
        // The application has to exist before a test runs, because queued ends of files are
        // delivered by its event loop.
        app();
        meter.setPlaybackFactory([this] {
            auto p = std::make_unique<ManualPlayback>();
            playback = p.get();
            ++outputsMade;
            return p;
        });
    }
    // Every call writes to the same name, so a test that needs two files side by side has to write
    // one itself.
    QString file(const std::vector<float>& samples, int channels = 1, int rate = 16000)
    {
        return QString::fromStdString(folder.write("tone.wav", wav(samples, channels, rate)));
    }
};

} // namespace

TEST(GlowSampleRing, KeepsTheNewestSamplesInOrder)
{
    SampleRing ring(8);
    // A double asks for seconds and a std::size_t for a number of samples, which is why the counts
    // below are cast.
    EXPECT_TRUE(ring.latest(1.0).samples.empty()); // no rate yet
    ring.reset(4);
    const float first[] = {1, 2, 3, 4, 5};
    ring.write(first, 5);
    EXPECT_EQ(ring.latest(std::size_t(3)).samples, (std::vector<float>{3, 4, 5}));
    const float more[] = {6, 7, 8, 9, 10, 11};
    // Eleven samples have now gone into eight places, so 1 to 3 are lost and the rest must still
    // come out oldest first.
    ring.write(more, 6); // wraps
    EXPECT_EQ(ring.filled(), 8u);
    EXPECT_EQ(ring.latest(std::size_t(100)).samples, (std::vector<float>{4, 5, 6, 7, 8, 9, 10, 11}));
    // At 4 samples a second, half a second is two samples.
    EXPECT_EQ(ring.latest(0.5).samples, (std::vector<float>{10, 11}));

    std::vector<float> flood(20);
    for (std::size_t i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<float>(100 + i);
    ring.write(flood.data(), flood.size()); // more than the capacity: only the newest survive
    // Of 100 to 119 the last eight are 112 to 119; what was in the ring before is gone too.
    EXPECT_EQ(ring.latest(std::size_t(8)).samples, (std::vector<float>{112, 113, 114, 115, 116, 117, 118, 119}));

    for (double bad : {double(NAN), double(INFINITY), -1.0, 0.0})
        EXPECT_TRUE(ring.latest(bad).samples.empty()) << bad;
    // So many seconds would overflow a sample count, so the request has to be limited to what the
    // ring holds.
    EXPECT_EQ(ring.latest(1e300).samples.size(), 8u);

    // Clearing drops the samples but keeps the rate, so requests in seconds work again as soon as
    // new samples arrive.
    ring.clear();
    EXPECT_EQ(ring.filled(), 0u);
    EXPECT_EQ(ring.rate(), 4);
}

TEST(GlowSampleRing, ConcurrentWritesAreNeverTorn)
{
    // Each block is one repeated value; a torn read would mix two blocks inside one block's span.
    SampleRing ring(4096);
    ring.reset(48000);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<float> block(512);
        for (int n = 0; n < 4000; ++n) {
            std::fill(block.begin(), block.end(), static_cast<float>(n));
            ring.write(block.data(), block.size());
        }
        done = true;
    });
    int checked = 0;
    // The second condition forces at least one check even if the writer finishes first. The loop
    // still ends, because the full ring stays readable after the last write.
    while (!done || checked == 0) {
        const auto latest = ring.latest(std::size_t(512));
        // The request is as long as one block, so a whole snapshot is exactly the newest block and
        // its first and last samples match. Before the first write there is less to read, and that
        // does not count as a check.
        if (latest.samples.size() == 512) {
            EXPECT_EQ(latest.samples.front(), latest.samples.back());
            ++checked;
        }
    }
    // The thread uses the ring, the flag and this stack frame by reference, so it must end before
    // they go.
    writer.join();
}

TEST(GlowSpectrum, MatchesADirectFourierTransformOfTheWindowedBlock)
{
    const std::size_t n = 1024;
    SpectrumAnalyser analyser(n);
    // A bin is 48000 / 1024 = 46.875 Hz wide, so 1500 Hz falls exactly on bin 32 while 9100 Hz
    // lies between bins, at about 194.1, and spreads over its neighbours. The constant 0.05 added
    // below gives bin 0 something to measure.
    std::vector<float> block = sine(1500, 48000, n, 0.4);
    const auto noise = sine(9100, 48000, n, 0.1);
    for (std::size_t i = 0; i < n; ++i)
        block[i] += noise[i] + 0.05f;
    analyser.analyse(block, 48000);
    const std::vector<float> got = analyser.lastMagnitudes();
    ASSERT_EQ(got.size(), n / 2);
    // The direct sum costs 1024 terms a bin, so every seventh bin is compared, 74 in all.
    for (std::size_t k = 0; k < n / 2; k += 7) {
        std::complex<double> sum;
        for (std::size_t j = 0; j < n; ++j) {
            // This is the Blackman window in its periodic form, divided by n and not n - 1. The
            // other form would give slightly different magnitudes.
            const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * j / n) + 0.08 * std::cos(4 * std::numbers::pi * j / n);
            sum += block[j] * w * std::polar(1.0, -2 * std::numbers::pi * double(k * j) / n);
        }
        EXPECT_NEAR(got[k], std::abs(sum) / n, 1e-5) << "bin " << k;
    }
}

TEST(GlowSpectrum, RmsAndBandsFollowTheSignal)
{
    SpectrumAnalyser analyser;
    const auto tone = sine(1000, 48000, 1024, 0.5);
    SpectrumAnalyser::Result r;
    for (int i = 0; i < 20; ++i) // let the smoothing settle
        r = analyser.analyse(tone, 48000);
    // The expected rms is that of the plain tone, about 0.354, so the window must not lower it.
    EXPECT_NEAR(r.rms, 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_GT(r.bands[1], r.bands[0]);
    EXPECT_GT(r.bands[1], r.bands[2]);
    EXPECT_LE(r.bands[1], 1);

    // A new analyser is needed, since the old one would carry the tone's smoothed bins into the
    // silence.
    SpectrumAnalyser silent;
    const auto zero = silent.analyse(std::vector<float>(1024, 0.0f), 48000);
    EXPECT_EQ(zero.rms, 0);
    EXPECT_EQ(zero.bands, (std::array<double, 3>{0, 0, 0}));
}

TEST(GlowSpectrum, LowSampleRatesGiveDefinedBands)
{
    // At 3 kHz the high band starts above the top bin; at 8 kHz it is cut at the top bin.
    for (double rate : {3000.0, 8000.0, 300.0, 1.0}) {
        SpectrumAnalyser analyser;
        const auto r = analyser.analyse(sine(rate / 5, rate, 1024), rate);
        for (double band : r.bands) {
            EXPECT_TRUE(std::isfinite(band)) << rate;
            EXPECT_GE(band, 0);
            EXPECT_LE(band, 1);
        }
        if (rate == 3000.0) {
            EXPECT_EQ(r.bands[2], 0);
        }
    }
    SpectrumAnalyser analyser;
    // Without a usable rate no bin has a frequency, so the bands are 0, but rms needs only the
    // samples and is still measured.
    const auto r = analyser.analyse(sine(100, 8000, 1024), NAN);
    EXPECT_EQ(r.bands, (std::array<double, 3>{0, 0, 0}));
    EXPECT_GT(r.rms, 0);
}

TEST_F(GlowMeter, LoopingFileFillsTheRing)
{
    const auto tone = sine(440, 16000, 4000); // a quarter of a second
    bool changed = false;
    QObject::connect(&meter, &VoiceMeter::isRunningChanged, [&](bool running) { changed = running; });
    ASSERT_FALSE(meter.start(file(tone), true));
    EXPECT_TRUE(meter.isRunning());
    EXPECT_TRUE(changed);
    EXPECT_EQ(playback->format.sampleRate(), 16000);
    EXPECT_EQ(playback->format.sampleFormat(), QAudioFormat::Float);

    EXPECT_FALSE(meter.read()); // nothing until a whole analysis block has arrived
    EXPECT_EQ(meter.currentRMS(), 0);
    playback->pullFrames(1000);
    EXPECT_FALSE(meter.read());
    // 1000 + 24 frames complete the first block of 1024, the default size of the analyser.
    playback->pullFrames(24);
    ASSERT_TRUE(meter.read());

    // Three times round the file: the loop never runs dry and the ring holds it all.
    EXPECT_EQ(playback->pullFrames(12000 - 1024), 12000 - 1024);
    // 12000 frames are three rounds of the 4000-sample file, counting the 1024 pulled above.
    EXPECT_EQ(meter.ring().filled(), 12000u);
    const auto recent = meter.recentSamples(0.5);
    EXPECT_EQ(recent.rate, 16000);
    ASSERT_EQ(recent.samples.size(), 8000u);
    // The newest half second is the file twice over.
    EXPECT_NEAR(recent.samples[0], tone[0], 1e-4);
    // The 8000 newest samples start at a file boundary, so index 4100 is sample 100 of the second
    // round.
    EXPECT_NEAR(recent.samples[4100], tone[100], 1e-4);
    EXPECT_NEAR(recent.samples[7999], tone[3999], 1e-4);
    EXPECT_NEAR(meter.currentRMS(), 0.5 / std::sqrt(2.0), 0.02);

    // A wrongly queued end of file would be delivered here and stop the meter.
    app().processEvents();
    EXPECT_TRUE(meter.isRunning());
    meter.stop();
    EXPECT_FALSE(meter.isRunning());
    EXPECT_EQ(meter.ring().filled(), 0u);
    EXPECT_FALSE(meter.read());
}

TEST_F(GlowMeter, FileWithoutLoopStopsAtItsEnd)
{
    std::vector<float> stereo;
    for (float s : sine(300, 16000, 2000)) {
        stereo.push_back(s);
        stereo.push_back(-1); // the meter listens to the first channel only
    }
    ASSERT_FALSE(meter.start(file(stereo, 2), false));
    // The file has 2000 frames, so a request for 5000 comes back short instead of being repeated.
    EXPECT_EQ(playback->pullFrames(5000), 2000);
    EXPECT_EQ(meter.ring().filled(), 2000u);
    // If both channels were stored one after the other, the odd index 5 would hold a -1 from the
    // second channel.
    EXPECT_GT(meter.ring().latest(std::size_t(2000)).samples[5], -0.5f);
    EXPECT_TRUE(meter.isRunning()); // the end is handled on the main loop
    app().processEvents();
    EXPECT_FALSE(meter.isRunning());
}

TEST_F(GlowMeter, LateCompletionOfAnEarlierRunChangesNothing)
{
    const QString path = file(sine(300, 16000, 2000));
    ASSERT_FALSE(meter.start(path, false));
    playback->pullFrames(3000); // the end is queued ...
    meter.stop();               // ... but the meter was stopped and started again first
    ASSERT_FALSE(meter.start(path, true));
    // The end queued by the first run is delivered only now, while the second run is going, and
    // must not stop it.
    app().processEvents();
    EXPECT_TRUE(meter.isRunning());
    EXPECT_EQ(outputsMade, 2);
}

TEST_F(GlowMeter, SecondStartWhileRunningDoesNothing)
{
    const QString path = file(sine(300, 16000, 2000));
    ASSERT_FALSE(meter.start(path, true));
    ManualPlayback* first = playback;
    // No error is returned although nothing is started: the running playback stays as it is and no
    // second output is made.
    EXPECT_FALSE(meter.start(path, false));
    EXPECT_FALSE(meter.start());
    EXPECT_EQ(outputsMade, 1);
    EXPECT_EQ(playback, first);
}

TEST_F(GlowMeter, FailuresLeaveTheMeterIdle)
{
    const auto missing = meter.start(QString::fromStdString(folder / "none.wav"), true);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, VoiceMeterError::Kind::platform);
    EXPECT_TRUE(missing->message.contains("none.wav"));
    EXPECT_FALSE(meter.isRunning());

    const auto notAudio = meter.start(QString::fromStdString(folder.write("x.wav", "plain text, not audio")), true);
    ASSERT_TRUE(notAudio);
    EXPECT_FALSE(meter.isRunning());

    std::string truncated = wav(sine(300, 16000, 100), 1, 16000);
    // The header is intact but no sample follows it, which counts as a failure and not as an empty
    // recording.
    truncated.resize(44); // header only
    EXPECT_TRUE(meter.start(QString::fromStdString(folder.write("t.wav", truncated)), true));
    // All three files are turned down before an output is asked for.
    EXPECT_EQ(outputsMade, 0);

    // This factory replaces the one from SetUp, so neither `playback` nor `outputsMade` changes
    // from here on.
    meter.setPlaybackFactory([] {
        auto p = std::make_unique<ManualPlayback>();
        p->failure = QStringLiteral("no output");
        return p;
    });
    const auto noOutput = meter.start(file(sine(300, 16000, 2000)), true);
    ASSERT_TRUE(noOutput);
    // The output's own message reaches the caller unchanged, and the meter goes back to idle with
    // nothing in the ring.
    EXPECT_EQ(noOutput->message, "no output");
    EXPECT_FALSE(meter.isRunning());
    EXPECT_EQ(meter.ring().filled(), 0u);
}

TEST_F(GlowMeter, BufferHandlersSeeEveryBlockUntilRemoved)
{
    std::size_t framesA = 0, framesB = 0;
    const QUuid a = meter.addBufferHandler([&](const AudioBlock& b) { framesA += b.frames; });
    meter.addBufferHandler([&](const AudioBlock& b) {
        framesB += b.frames;
        EXPECT_EQ(b.sampleRate, 16000);
    });
    meter.removeBufferHandler(QUuid::createUuid()); // unknown: ignored
    ASSERT_FALSE(meter.start(file(sine(300, 16000, 4000)), true));
    playback->pullFrames(1500);
    // The count is complete as soon as the pull returns, so handlers run during the pull and not
    // through the event loop.
    EXPECT_EQ(framesA, 1500u);
    // Removal works while the meter runs: A stays at 1500, while B, whose id was not kept, goes on
    // to 2000.
    meter.removeBufferHandler(a);
    playback->pullFrames(500);
    EXPECT_EQ(framesA, 1500u);
    EXPECT_EQ(framesB, 2000u);
}
