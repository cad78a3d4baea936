// The meter against a private PulseAudio server: a virtual microphone fed with synthetic speech,
// and a null sink that plays files.
#if GLIMMET_SOUND_SERVER

#include "Glimmet/SinkPlayback.h"
#include "Glimmet/VoiceMeter.h"

#include "AppSupport/SoundServer.h"
#include "GlowTestApp.h"
#include "GlowTestAudio.h"
#include "Support/TemporaryFolder.h"

#include <QElapsedTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace Glimmet;
using pemblit::testsupport::SoundServer;

namespace {

// Polls the event loop until `done` holds; false after `seconds`.
bool waitFor(const std::function<bool()>& done, double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000)
            return false;
        GlimmetTest::app().processEvents();
        QThread::msleep(10);
    }
    return true;
}

SoundServer& server()
{
    // Made before anything asks Qt Multimedia for a device, so Qt connects to this server; the
    // daemon goes when the test program ends.
    static SoundServer instance;
    return instance;
}

} // namespace

TEST(GlowMeterSound, MicrophoneLevelRisesWithSpeechAndFallsInSilence)
{
    SoundServer& sound = server();
    GlimmetTest::app();
    VoiceMeter meter;
    ASSERT_FALSE(meter.start());
    ASSERT_TRUE(meter.isRunning());
    ASSERT_GT(meter.ring().rate(), 0);

    ASSERT_TRUE(waitFor([&] { return meter.read().has_value(); }, 5)) << "no microphone samples arrived";
    EXPECT_LT(meter.currentRMS(), 0.005);

    std::size_t blocks = 0;
    meter.addBufferHandler([&](const AudioBlock& block) { blocks += block.frames > 0; });
    sound.say("Make the header blue and move the search field to the left.");
    double peak = 0;
    EXPECT_TRUE(waitFor([&] {
        peak = std::max(peak, meter.currentRMS());
        return peak > 0.02;
    }, 10)) << "peak " << peak;
    EXPECT_GT(blocks, 0u);
    const auto reading = meter.read();
    ASSERT_TRUE(reading);
    EXPECT_GT(reading->bands[1], 0.1); // speech sits mostly in the middle band

    ASSERT_TRUE(sound.waitUntilPlayed(std::chrono::seconds(20)));
    sound.pause(1.0);
    EXPECT_TRUE(waitFor([&] { return meter.currentRMS() < 0.005; }, 5));

    meter.stop();
    EXPECT_FALSE(meter.isRunning());
    EXPECT_FALSE(meter.read());
}

TEST(GlowMeterSound, FilePlaysThroughTheDefaultOutput)
{
    SoundServer& sound = server();
    GlimmetTest::app();
    ASSERT_EQ(sound.pactl("load-module module-null-sink sink_name=speaker"), 0);
    ASSERT_EQ(sound.pactl("set-default-sink speaker"), 0);
    ASSERT_TRUE(waitFor([] { return !QMediaDevices::defaultAudioOutput().isNull(); }, 5));

    pemblit::testsupport::TemporaryFolder folder("glimmet");
    const std::string path = folder.write("tone.wav", GlimmetTest::wav(GlimmetTest::sine(440, 24000, 2400, 0.5), 1, 24000));
    VoiceMeter meter; // the real output, not a test double
    ASSERT_FALSE(meter.start(QString::fromStdString(path), false));
    ASSERT_TRUE(meter.isRunning());
    // A tenth of a second of sound ends and the meter stops itself.
    EXPECT_TRUE(waitFor([&] { return !meter.isRunning(); }, 10));

    ASSERT_FALSE(meter.start(QString::fromStdString(path), true));
    EXPECT_TRUE(waitFor([&] { return meter.ring().filled() > 3 * 2400; }, 10)); // looping past the file's end
    EXPECT_TRUE(meter.isRunning());
    EXPECT_NEAR(meter.currentRMS(), 0.5 / std::sqrt(2.0), 0.03);
    meter.stop();
}

TEST(GlowMeterSound, NoMicrophoneIsReportedAsNoInput)
{
    SoundServer& sound = server();
    GlimmetTest::app();
    sound.removeMicrophone();
    ASSERT_TRUE(waitFor([] { return QMediaDevices::defaultAudioInput().isNull(); }, 5));
    VoiceMeter meter;
    const auto error = meter.start();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, VoiceMeterError::Kind::noInput);
    EXPECT_EQ(error->code(), 1);
    EXPECT_FALSE(meter.isRunning());
    sound.addMicrophone();
}

#endif
