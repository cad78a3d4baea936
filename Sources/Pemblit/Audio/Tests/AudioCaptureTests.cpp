/*
 * Tests AudioCapture without a sound device, by feeding it generated frames through a fake input
 * and a clock that the test moves. deliver() advances the clock by one frame, passes the frame to
 * the callback that start() stored, and drains the queue, so that processing sees the intended
 * time. The hooks record messages, levels and thoughts under one lock, because they can run on the
 * capture's queue. The tests read those lists directly only after drain() or stop(), when no job
 * is left to change them.
 */
#include "Pemblit/Audio/AudioCapture.h"

#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace Pemblit;

namespace {

constexpr size_t frameLength = 1024;
// At 24 samples per millisecond, 1024 samples last about 42.67 ms.
constexpr double frameMs = frameLength / 24.0;

// Frames handed over by the test itself; start can be told to fail.
class FakeInput : public AudioInput {
public:
    // Kept outside the FakeInput, which the capture owns, so that the test can still set failures
    // and reach the callback.
    struct Shared {
        Frames frames;
        int starts = 0;
        bool failStart = false;
        bool noDevice = false;
    };
    explicit FakeInput(Shared* shared) : m_shared(shared) {}
    void prepare() override
    {
        if (m_shared->noDevice)
            throw AudioCaptureError::noMicrophone();
    }
    void start(Frames frames) override
    {
        // Counted before the failure check, so a start that throws counts as well.
        ++m_shared->starts;
        if (m_shared->failStart)
            throw AudioCaptureError("QtMultimedia", 1, "The microphone could not be started.");
        m_shared->frames = std::move(frames);
    }
    // Drops the callback, so frames can be delivered only between start and stop; calling an empty
    // std::function throws.
    void stop() override { m_shared->frames = nullptr; }

private:
    Shared* m_shared;
};

struct Sent {
    std::string type;
    std::string id; // empty when the message has none
    std::string data;
};

class AudioCaptureTest : public ::testing::Test {
protected:
    AudioCaptureTest() : capture(std::make_unique<FakeInput>(&input), [this] { return clock.load(); })
    {
        capture.setOnMessage([this](const AudioCapture::Message& message) {
            std::lock_guard<std::mutex> guard(lock);
            Sent sent{message["type"].jsString().utf8(), {}, {}};
            if (message.has("id"))
                sent.id = message["id"].jsString().utf8();
            if (message.has("data"))
                sent.data = message["data"].jsString().utf8();
            messages.push_back(sent);
        });
        capture.setOnLevel([this](double level) {
            std::lock_guard<std::mutex> guard(lock);
            levels.push_back(level);
        });
        capture.setOnThought([this](const VoiceProcessor::Event& event, const std::string& id) {
            std::lock_guard<std::mutex> guard(lock);
            thoughts.emplace_back(event.kind, id);
        });
    }

    // Frames of a 300 Hz tone (speech enough for voice processing) or of silence.
    void deliver(double seconds, bool tone)
    {
        // Rounds up to whole frames: 0.3 s gives 8 frames, about 341 ms, and 0.6 s gives 15, or
        // 640 ms.
        const int frames = int(std::ceil(seconds * 1000 / frameMs));
        for (int f = 0; f < frames; ++f) {
            std::vector<float> samples(frameLength, 0.0f);
            // phase runs on across frames and calls, so the tone has no jump at a frame border.
            if (tone)
                for (size_t i = 0; i < frameLength; ++i)
                    samples[i] = 0.3f * float(std::sin(2 * M_PI * 300 * double(phase + i) / 24000));
            phase += frameLength;
            clock = clock.load() + frameMs;
            input.frames(std::move(samples));
            drain(); // the frame is processed at its own time
        }
    }
    // Waits for every job queued so far: a hook installation runs as a synchronous job.
    void drain()
    {
        // The same hook is installed again; only the wait matters, as setOnThought() returns after
        // its job has run behind the earlier ones.
        capture.setOnThought([this](const VoiceProcessor::Event& event, const std::string& id) {
            std::lock_guard<std::mutex> guard(lock);
            thoughts.emplace_back(event.kind, id);
        });
    }
    std::vector<std::string> types()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        // Neighbouring audio messages collapse into one entry, while repeated speechStart or
        // speechEnd entries stay visible: start, audio, audio, end becomes start, audio, end.
        for (const Sent& sent : messages)
            if (out.empty() || out.back() != sent.type || sent.type != "audio")
                out.push_back(sent.type);
        return out;
    }

    // input and clock come before capture, so they are destroyed after it; the capture's
    // destructor may still stop the fake input, which writes to input.
    FakeInput::Shared input;
    std::atomic<double> clock{1'700'000'000'000.0};
    size_t phase = 0;
    AudioCapture capture;
    std::mutex lock;
    std::vector<Sent> messages;
    std::vector<double> levels;
    std::vector<std::pair<VoiceProcessor::Event::Kind, std::string>> thoughts;
};

TEST_F(AudioCaptureTest, HoldsMessagesUntilReleaseThenSendsAtOnce)
{
    capture.start(false);
    deliver(0.3, false);
    deliver(0.6, true);
    drain();
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(thoughts.size(), 1u) << "the thought opens while its messages are still held";

    capture.release();
    drain();
    const size_t held = messages.size();
    ASSERT_GT(held, 2u);
    EXPECT_EQ(messages.front().type, "speechStart");

    deliver(0.2, true);
    // Enough silence for voice processing to end the segment on its own.
    deliver(1.2, false);
    drain();
    EXPECT_EQ(types(), (std::vector<std::string>{"speechStart", "audio", "speechEnd"}));
    EXPECT_GT(messages.size(), held);

    capture.release(); // a second release changes nothing
    drain();
    EXPECT_EQ(types(), (std::vector<std::string>{"speechStart", "audio", "speechEnd"}));
    capture.stop();
}

TEST_F(AudioCaptureTest, StopBeforeReleaseDropsHeldMessagesWithoutClosingEvents)
{
    capture.start(false);
    deliver(0.3, false);
    deliver(0.6, true);
    capture.stop();
    // A release after stop() finds no running request and must not bring the dropped messages
    // back.
    capture.release();
    drain();
    EXPECT_TRUE(messages.empty());
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back(), 0.0);
    EXPECT_FALSE(capture.isCapturing());
}

TEST_F(AudioCaptureTest, StopWhileLiveSendsClosingSpeechEndBeforeReturning)
{
    capture.start(true);
    deliver(0.3, false);
    deliver(0.6, true);
    capture.release();
    // stop() runs behind the queued release, so the request is already live when it asks for
    // closing events.
    capture.stop();
    // No drain: the closing event is already out.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().type, "speechEnd");
    EXPECT_EQ(levels.back(), 0.0);
    for (double level : levels) {
        EXPECT_GE(level, 0.0);
        EXPECT_LE(level, 1.0);
    }
}

TEST_F(AudioCaptureTest, ThoughtIDsBelongToThinkAloudSegmentsOnly)
{
    struct Case {
        bool pushToTalk;
        bool withIDs;
    };
    // Both modes run on the same capture, so starting again after stop() is covered too.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.pushToTalk ? "push-to-talk" : "think-aloud");
        messages.clear();
        thoughts.clear();
        capture.start(c.pushToTalk);
        capture.release();
        for (int segment = 0; segment < 2; ++segment) {
            deliver(0.3, false);
            deliver(0.6, true);
            deliver(1.2, false);
        }
        capture.stop();

        std::vector<std::string> starts, ends;
        for (const Sent& sent : messages) {
            if (sent.type == "speechStart")
                starts.push_back(sent.id);
            if (sent.type == "speechEnd")
                ends.push_back(sent.id);
            if (sent.type == "audio") {
                EXPECT_TRUE(sent.id.empty());
            }
        }
        ASSERT_EQ(starts.size(), 2u);
        ASSERT_EQ(ends.size(), 2u);
        if (!c.withIDs) {
            EXPECT_TRUE(thoughts.empty());
            for (const std::string& id : starts)
                EXPECT_TRUE(id.empty());
            for (const std::string& id : ends)
                EXPECT_TRUE(id.empty());
            continue;
        }
        // Equal lists mean that each end carries the id of its own start.
        EXPECT_EQ(starts, ends);
        EXPECT_NE(starts[0], starts[1]);
        for (const std::string& id : starts) {
            // 36 characters are the 32 hex digits and 4 hyphens of a UUID without braces.
            ASSERT_EQ(id.size(), 36u);
            for (char ch : id)
                EXPECT_TRUE(ch == '-' || std::isdigit((unsigned char)ch) || (ch >= 'A' && ch <= 'F')) << id;
        }
        ASSERT_EQ(thoughts.size(), 4u);
        EXPECT_EQ(thoughts[0], std::make_pair(VoiceProcessor::Event::Kind::Start, starts[0]));
        EXPECT_EQ(thoughts[1], std::make_pair(VoiceProcessor::Event::Kind::End, starts[0]));
    }
}

TEST_F(AudioCaptureTest, SecondStartWhileCapturingKeepsTheRequest)
{
    capture.start(false);
    deliver(0.3, false);
    deliver(0.6, true);
    // Asks for the other mode on purpose: had it taken effect, the open thought would have been
    // reset and the end would carry no id.
    capture.start(true);
    EXPECT_EQ(input.starts, 1);
    capture.release();
    deliver(1.2, false);
    drain();
    // The think-aloud segment and its id survived the second start.
    ASSERT_EQ(types(), (std::vector<std::string>{"speechStart", "audio", "speechEnd"}));
    EXPECT_FALSE(messages.front().id.empty());
    EXPECT_EQ(messages.front().id, messages.back().id);
    capture.stop();
}

TEST_F(AudioCaptureTest, FailedStartsLeaveTheCaptureIdleAndRetryLater)
{
    input.noDevice = true;
    try {
        capture.start(true);
        FAIL() << "no microphone must throw";
    } catch (const AudioCaptureError& error) {
        EXPECT_STREQ(error.what(), "No microphone is available.");
        EXPECT_EQ(error.domain, "Pemblit");
        EXPECT_EQ(error.code, 1);
    }
    // The missing device is found in prepare(), before the input's start is reached.
    EXPECT_EQ(input.starts, 0);

    input.noDevice = false;
    input.failStart = true;
    EXPECT_THROW(capture.start(true), AudioCaptureError);
    EXPECT_FALSE(capture.isCapturing());

    input.failStart = false;
    capture.start(true);
    // One start that failed and one that worked.
    EXPECT_EQ(input.starts, 2);
    EXPECT_TRUE(capture.isCapturing());
    capture.stop();
}

TEST(AudioWireFormat, SamplesAreLittleEndianBase64)
{
    EXPECT_EQ(AudioCapture::encode({1, -1}), "AQD//w==");
    EXPECT_EQ(AudioCapture::encode({}), "");
    // The bytes are 34 12 and 00 80; the lowest 16-bit value checks the sign bit.
    EXPECT_EQ(AudioCapture::encode({0x1234, -32768}), "NBIAgA==");
}

} // namespace
