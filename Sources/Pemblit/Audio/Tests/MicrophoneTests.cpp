/*
 * Runs AudioCapture and Microphone against a test sound server, from spoken words to decoded
 * samples. The suite shares one server and one application object. Since device changes and
 * microphone data arrive through the main thread's event loop, the tests wait with pumpUntil()
 * instead of blocking. The second test takes the microphone away and puts it back, so that the
 * shared server keeps its input device.
 */
#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Audio/Microphone.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/SoundServer.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QCoreApplication>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <mutex>

using namespace Pemblit;
using pemblit::testsupport::SoundServer;
using pemblit::testsupport::pumpUntil;

namespace {

// One sound server for the suite: Qt Multimedia connects to the sound server once per process.
class MicrophoneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new SoundServer();
        // QCoreApplication keeps referring to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "PemblitAudioTests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static SoundServer* server;
};

SoundServer* MicrophoneTest::server = nullptr;

struct Received {
    std::string type;
    double at = 0;
    std::string data;
};

TEST_F(MicrophoneTest, SpokenWordsReachTheHelperAsOneSegmentOf24kHzSamples)
{
    // The default input may show up only after events have been processed.
    ASSERT_TRUE(pumpUntil([] { return !QMediaDevices::defaultAudioInput().isNull(); }, 5000));
    ASSERT_EQ(Microphone::authorisation(), Microphone::Authorisation::authorised);

    std::mutex lock;
    std::vector<Received> received;
    // Declared after lock and received, so it is destroyed before what its hook uses.
    AudioCapture capture;
    capture.setOnMessage([&](const AudioCapture::Message& message) {
        std::lock_guard<std::mutex> guard(lock);
        // Audio messages have no time, so at falls back to 0 for them.
        Received r{message["type"].jsString().utf8(), message["at"].numberValue().value_or(0), {}};
        if (message.has("data"))
            r.data = message["data"].jsString().utf8();
        received.push_back(r);
    });

    server->pause(0.6);
    capture.start(true);
    server->say("Make the title larger, please.");
    server->pause(1.6);
    // The main thread keeps its event loop running, as the application does, while the words play.
    ASSERT_TRUE(pumpUntil([] { return server->waitUntilPlayed(std::chrono::milliseconds(0)); }, 15000));
    // The helper opens its session late: everything so far was held and now goes out in order.
    capture.release();
    // The hook fills the list on the capture's queue, so the check takes the lock for each look.
    ASSERT_TRUE(pumpUntil(
        [&] {
            std::lock_guard<std::mutex> guard(lock);
            return !received.empty() && received.back().type == "speechEnd";
        },
        5000));
    capture.stop();

    std::lock_guard<std::mutex> guard(lock);
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received.front().type, "speechStart");
    EXPECT_EQ(received.back().type, "speechEnd");
    size_t samples = 0;
    int loudest = 0;
    // Everything between the first and last message must be audio, which rules out a second
    // segment.
    for (size_t i = 1; i + 1 < received.size(); ++i) {
        ASSERT_EQ(received[i].type, "audio") << i;
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(received[i].data));
        ASSERT_EQ(bytes.size() % 2, 0);
        for (qsizetype b = 0; b + 1 < bytes.size(); b += 2) {
            // Joins low and high byte: 34 12 gives 0x1234, and FF FF gives -1.
            const auto sample = int16_t(uint16_t(uint8_t(bytes[b])) | uint16_t(uint8_t(bytes[b + 1]) << 8));
            loudest = std::max(loudest, std::abs(int(sample)));
        }
        samples += size_t(bytes.size() / 2);
    }
    EXPECT_GT(loudest, 3000) << "the speech is in the samples";
    // Push-to-talk keeps everything from the start of capture, so the segment spans its samples.
    const double seconds = (received.back().at - received.front().at) / 1000;
    ASSERT_GT(seconds, 1.0) << samples << " samples in " << received.size() << " messages";
    // Allows 15 percent either way, from 20400 to 27600 samples per second.
    EXPECT_NEAR(double(samples) / seconds, 24000, 24000 * 0.15);
}

TEST_F(MicrophoneTest, WithoutAnInputDeviceAccessIsDeniedAndStartFails)
{
    server->removeMicrophone();
    ASSERT_TRUE(pumpUntil([] { return QMediaDevices::defaultAudioInput().isNull(); }, 5000));

    EXPECT_EQ(Microphone::authorisation(), Microphone::Authorisation::denied);
    std::string text = Microphone::deniedText();
    // Lower-cased so that the phrase is found whatever its capitals.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_NE(text.find("allow microphone access"), std::string::npos);

    AudioCapture capture;
    try {
        capture.start(true);
        ADD_FAILURE() << "start must fail without a microphone";
    } catch (const AudioCaptureError& error) {
        EXPECT_STREQ(error.what(), "No microphone is available.");
    }
    EXPECT_FALSE(capture.isCapturing());

    // Other tests in the suite use the same server and need an input device.
    server->addMicrophone();
    EXPECT_TRUE(pumpUntil([] { return !QMediaDevices::defaultAudioInput().isNull(); }, 5000));
}

} // namespace
