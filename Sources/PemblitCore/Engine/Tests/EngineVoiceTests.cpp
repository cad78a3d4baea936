/*
 * Feeds transcripts and connection events straight into the listeners that the engine registered
 * on a fake voice, and checks what it submits. Transcripts carry a speaking order, and the engine
 * holds one back until those before it are dealt with. The fixture replaces `submitTranscript`
 * with a recorder, so no task is created.
 */
#include "EngineTestSupport.h"

using namespace pemblit;
using namespace pemblit::testing;

class EngineVoice : public EngineFixture {
protected:
    std::vector<std::string> sent;
    void SetUp() override
    {
        make();
        // Resolves at once, so the engine can go on to the next transcript as soon as the loop
        // runs.
        probe(*engine).submitTranscript = [this](const JSString& text, const std::vector<Context>&,
                                                 const JSObject&, const JSValue&) {
            sent.push_back(text.utf8());
            return JSPromise<void>::resolved(loop);
        };
    }
    void transcript(double order, const char* text)
    {
        voice->transcript[0](JSObject{{"order", order}, {"text", text}});
    }
};

TEST_F(EngineVoice, TranscriptsAreHandedOnInSpeakingOrder)
{
    Engine& engine = *this->engine;
    voice->partial[0](JSValue("typing"));
    ASSERT_EQ(text(engine.state()["partial"]), "typing");
    transcript(1, "second");
    settle();
    // Order 1 arrived first and has to wait for order 0.
    EXPECT_TRUE(sent.empty());
    transcript(0, "first");
    settle();
    EXPECT_EQ(sent, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(probe(engine).nextTranscript, 2);
    EXPECT_EQ(text(engine.state()["partial"]), "");

    // A blank transcript still uses up its place, moving the counter from 2 to 3, or the ones
    // after it would wait forever.
    transcript(2, "   ");
    settle();
    EXPECT_EQ(probe(engine).nextTranscript, 3);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(EngineVoice, PushToTalkCollectsItsSpeech)
{
    Engine& engine = *this->engine;
    probe(engine).pushToTalk = std::make_shared<Engine::PushToTalk>();
    transcript(1, "b");
    transcript(0, "a");
    settle();
    // During push-to-talk nothing is submitted; the segments gather in speaking order until the
    // request ends.
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(probe(engine).pushToTalk->speech.size(), 2u);
    EXPECT_EQ(probe(engine).pushToTalk->speech[0]["text"].jsString().utf8(), "a");
}

TEST_F(EngineVoice, AThoughtWaitsForItsMarksAndLaterOnesQueueBehindIt)
{
    Engine& engine = *this->engine;
    probe(engine).thoughts.set(JSValue(0), JSValue("think-1"));
    // Two marks are announced for the thought spoken as segment 0, and none arrive.
    probe(engine).thoughtMarks.set(JSValue("think-1"), JSValue(2));
    transcript(0, "with marks");
    transcript(1, "plain");
    settle();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(probe(engine).awaitingMarks, 2);
    // The wait ends after 3000 ms: nothing is sent at 2999, and the next millisecond releases both
    // texts in order.
    advanceBy(2999);
    EXPECT_TRUE(sent.empty());
    advanceBy(1);
    settle();
    EXPECT_EQ(sent, (std::vector<std::string>{"with marks", "plain"}));
    EXPECT_EQ(probe(engine).awaitingMarks, 0);
}

TEST_F(EngineVoice, ClosedConnectionEndsListeningAndPreparesAgain)
{
    Engine& engine = *this->engine;
    Engine::Ref site = addFolderProject("site");
    probe(engine).key = "sk-test";
    probe(engine).listening = true;
    probe(engine).voiceRequest =
        std::make_shared<Engine::VoiceRequest>(Engine::VoiceRequest{JSValue("r1"), true});
    // Adding the project emitted events of its own.
    events.clear();
    voice->closed[0]();
    size_t stops = 0;
    for (const EngineEvent& event : events)
        stops += event.kind == EngineEvent::Kind::audioStop;
    EXPECT_EQ(stops, 1u);
    EXPECT_FALSE(probe(engine).listening);
    ASSERT_EQ(voice->prepared.size(), 1u);
    EXPECT_EQ(voice->prepared[0].second.utf8(), "gpt-live-transcribe");

    probe(engine).key = "";
    voice->closed[0]();
    EXPECT_EQ(voice->prepared.size(), 1u);

    const int before = voice->stops;
    // Listening has already ended, so this error neither stops the voice again nor reaches the
    // user.
    voice->error[0](JSError("ignored"));
    EXPECT_EQ(voice->stops, before);
    EXPECT_EQ(engine.error().utf8(), "");
    (void)site;
}
