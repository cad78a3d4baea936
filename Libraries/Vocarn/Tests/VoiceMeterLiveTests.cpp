// The meter on a real sound server: a private PulseAudio daemon whose microphone speaks.
#if __has_include("AppSupport/SoundServer.h")

#include "AppSupport/SoundServer.h"

#include "Vocarn/Audio/VoiceMeter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

using namespace Vocarn;

namespace {

// Runs the event loop (the audio source delivers through it) for a while; the loudest level seen.
double loudestFor(VoiceMeter& meter, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    double loudest = 0;
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        loudest = std::max(loudest, meter.update());
    }
    return loudest;
}

} // namespace

TEST(VoiceMeterLive, LevelsRiseWithSpeechAndFallInSilence)
{
    pemblit::testsupport::SoundServer server;
    VoiceMeter meter;
    int running = 0;
    QObject::connect(&meter, &VoiceMeter::isRunningChanged, [&](bool on) { running += on ? 1 : -1; });
    const auto error = meter.start(false);
    ASSERT_FALSE(error) << meter.lastErrorText().toStdString();
    EXPECT_TRUE(meter.isRunning());
    EXPECT_EQ(running, 1);
    EXPECT_FALSE(meter.start(false)); // already running: nothing happens
    EXPECT_EQ(running, 1);

    const double quiet = loudestFor(meter, 600);
    server.say("Hello there, this is the voice meter listening to speech.");
    const double speech = loudestFor(meter, 2500);
    ASSERT_TRUE(server.waitUntilPlayed(std::chrono::seconds(10)));
    loudestFor(meter, 400);
    const double after = loudestFor(meter, 400);

    EXPECT_LT(quiet, 0.005);
    EXPECT_GT(speech, 0.03);
    EXPECT_LT(after, 0.005);
    const auto reading = meter.read();
    ASSERT_TRUE(reading);
    EXPECT_GT(reading->binHz, 0);

    meter.stop();
    EXPECT_FALSE(meter.isRunning());
    EXPECT_FALSE(meter.read()); // the rings start over
}

#endif
