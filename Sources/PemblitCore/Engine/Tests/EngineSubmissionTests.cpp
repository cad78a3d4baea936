/*
 * These tests follow spoken text from a transcript to a task in the engine's list. Some call
 * submitTranscript() or sendThought() directly, while request() plays a whole push-to-talk
 * exchange on the manual loop, from listen() through scripted answers to stopListening(). They
 * then check the task's title, source, contexts and latency stamps, the error text, and the events
 * told to the voice side. Time moves only when a test advances the loop, so stamps can be compared
 * exactly.
 */
#include "EngineVoiceScript.h"

using namespace pemblit;
using namespace pemblit::testing;

namespace {

class EngineSubmission : public ListeningFixture {
protected:
    JSPromise<void> submit(const std::string& text, const JSValue& projectId = JSValue(),
                           std::vector<Context> contexts = {})
    {
        // A project id that is not given arrives as undefined, which the engine treats differently
        // from null.
        return probe(*engine).submitTranscript(JSString(text), contexts, JSObject{}, projectId);
    }

    std::string field(const Engine::Ref& task, const char* key) const
    {
        return (*task)[key].jsString().utf8();
    }

    // One push-to-talk request from "listen" to the end of its finish.
    void request(const char* id, const std::vector<std::string>& segments, std::vector<Context> marks = {},
                 double announced = 0)
    {
        listen(id);
        for (const std::string& text : segments) {
            // Speech lasts 400 ms and the clock then moves 500 ms, so with three segments they
            // start at 0, 500 and 1000 ms and the answers come at 500, 1000 and 1500 ms.
            speak(id, loop.now(), loop.now() + 400);
            advanceBy(500);
            scripted->answer(text);
        }
        // setMarks() is given the whole list, so marks already held by the engine are put in front
        // of the new ones to keep them.
        std::vector<Context> all = engine->marks();
        all.insert(all.end(), marks.begin(), marks.end());
        probe(*engine).setMarks(all);
        // The stop comes at the same loop time as the last answer. The last argument is the number
        // of marks announced for this request.
        auto finished = engine->stopListening(JSValue(id), loop.now(), false, JSValue(announced));
        // Gives the finish time to run: in the latency test below the request is ready 150 ms
        // after the stop, well inside this second.
        advanceBy(1000);
        ASSERT_TRUE(finished.has_value());
        EXPECT_EQ(outcome(*finished), "");
    }
};

TEST_F(EngineSubmission, TheTitleLosesOnePolitePrefixAndRunsOfSpace)
{
    struct Case {
        std::string text;
        std::string title;
    };
    // Letter case is ignored, and one prefix at most is removed: "Could you please make" keeps its
    // "please". A prefix must be followed by space and more words, so "please," with a comma, "can
    // you" alone and "canyou" stay as they are. The wide space U+3000 and the no-break space
    // U+00A0 count as space too.
    const std::vector<Case> cases = {
        {"Can you   make the logo red", "make the logo red"},
        {"could YOU\tmake the logo red", "make the logo red"},
        {"Could you please make the logo red", "please make the logo red"},
        {"please, make the logo red", "please, make the logo red"},
        {"  PLEASE\u3000make the logo red ", "make the logo red"},
        {"can you", "can you"},
        {"canyou make the logo red", "canyou make the logo red"},
        {"make\nthe logo\t\t\u00a0red", "make the logo red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts each case with an empty list, so index 0 is this case's task and no earlier
        // request can make it a duplicate.
        probe(*engine).tasks.clear();
        EXPECT_EQ(outcome(submit(c.text, (*site)["id"])), "");
        ASSERT_EQ(probe(*engine).tasks.size(), 1u);
        const Engine::Ref task = probe(*engine).tasks[0];
        EXPECT_EQ(field(task, "title"), c.title);
        // The instruction and source keep the words as spoken.
        EXPECT_EQ(field(task, "source"), c.text);
        EXPECT_EQ(field(task, "sourceKind"), "pushToTalk");
        EXPECT_EQ(field(task, "projectId"), (*site)["id"].jsString().utf8());
        EXPECT_EQ(field(task, "projectFolder"), (*site)["cwd"].jsString().utf8());
    }
}

TEST_F(EngineSubmission, AFailedStepShowsItsErrorAndTheChainGoesOn)
{
    // Neither promise is awaited before the second submission, so both steps are in the chain
    // together when the loop first runs.
    auto noProject = submit("make the header blue", JSValue("gone"));
    probe(*engine).key = JSValue("");
    auto noKey = submit("make the footer green", (*site)["id"]);
    // A failed step still resolves its promise. The failure shows in error(), which ends with the
    // message of the later step.
    EXPECT_EQ(outcome(noProject), "");
    EXPECT_EQ(outcome(noKey), "");
    EXPECT_EQ(engine->error(), Engine::noKey());
    EXPECT_TRUE(probe(*engine).tasks.empty());

    probe(*engine).key = JSValue("sk-test");
    // Undefined means the selected project; null means none.
    EXPECT_EQ(outcome(submit("make the footer green", JSValue())), "");
    EXPECT_EQ(probe(*engine).tasks.size(), 1u);
    // A submission that succeeds also clears the error left by the one before it.
    EXPECT_EQ(engine->error().utf8(), "");
    EXPECT_EQ(outcome(submit("make the sidebar wider", JSValue::null())), "");
    EXPECT_EQ(engine->error().utf8(), "Add a project first.");
    EXPECT_EQ(probe(*engine).tasks.size(), 1u);
}

TEST_F(EngineSubmission, AmbientSpeechAndDuplicatesMakeNoTask)
{
    // A greeting or filler words contain no request, so they are dropped without making a task.
    EXPECT_EQ(outcome(submit("hello", (*site)["id"])), "");
    EXPECT_EQ(outcome(submit("um yeah okay", (*site)["id"])), "");
    EXPECT_TRUE(probe(*engine).tasks.empty());

    EXPECT_EQ(outcome(submit("make the header blue", (*site)["id"])), "");
    EXPECT_EQ(outcome(submit("make the header blue", (*site)["id"])), "");
    EXPECT_EQ(probe(*engine).tasks.size(), 1u);
    // A duplicate is dropped silently: it leaves no error for the user to see.
    EXPECT_EQ(engine->error().utf8(), "");
    // Another project's tasks are not compared.
    const Engine::Ref shop = addFolderProject("shop");
    EXPECT_EQ(outcome(submit("make the header blue", (*shop)["id"])), "");
    EXPECT_EQ(probe(*engine).tasks.size(), 2u);
}

TEST_F(EngineSubmission, APushToTalkRequestIsOneTaskWithItsScreensMarksAndLatency)
{
    const double listenedAt = loop.now();
    // One screen is dated 100 ms before listening starts and one 200 ms after it, so the two fall
    // on either side of the cut.
    probe(*engine).setContexts({Context(JSObject{{"kind", "screen"}, {"at", listenedAt - 100}}),
                         Context(JSObject{{"kind", "screen"}, {"at", listenedAt + 200}})});
    request("r1", {"make it", "bigger", "  and red  "}, {mark("r1", 1), mark("other", 1)}, 1);
    ASSERT_EQ(probe(*engine).tasks.size(), 1u);
    const Engine::Ref task = probe(*engine).tasks[0];
    // Segments are trimmed and joined with single spaces, so the padding around "and red" is gone.
    EXPECT_EQ(field(task, "source"), "make it bigger and red");

    // The screen from before the request is left out; only the request's own mark is taken.
    const std::vector<Context> taken = EngineRules::taskContexts(task);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]["at"].toNumber(), listenedAt + 200);
    EXPECT_EQ(taken[1]["requestId"].jsString().utf8(), "r1");
    // The mark of the other request is not used up and stays in the engine's list for its owner.
    ASSERT_EQ(engine->marks().size(), 1u);
    EXPECT_EQ(engine->marks()[0]["requestId"].jsString().utf8(), "other");

    const JSValue latency = (*task)["latency"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : latency.objectValue()->entries())
        keys.push_back(key.utf8());
    // The turn appends its own stamps after these.
    ASSERT_GE(keys.size(), 6u);
    keys.resize(6);
    EXPECT_EQ(keys, (std::vector<std::string>{"inputEndedAt", "speechEndedAt", "speechCommittedAt",
                                              "transcriptReadyAt", "requestReadyAt", "queuedAt"}));
    // Three segments of 400 ms, 500 ms apart, each answered at its next start; stopped at once.
    const double lastEnd = listenedAt + 1000 + 400;
    // The stop and the last answer both fall at 1500 ms, which is why inputEndedAt and
    // transcriptReadyAt are equal here.
    EXPECT_EQ(latency["inputEndedAt"].toNumber(), listenedAt + 1500);
    EXPECT_EQ(latency["speechEndedAt"].toNumber(), lastEnd - 40);
    EXPECT_EQ(latency["speechCommittedAt"].toNumber(), lastEnd);
    EXPECT_EQ(latency["transcriptReadyAt"].toNumber(), listenedAt + 1500);
    EXPECT_EQ(latency["requestReadyAt"].toNumber(), listenedAt + 1650);
    EXPECT_EQ(latency["queuedAt"].toNumber(), listenedAt + 1650);
}

TEST_F(EngineSubmission, AThoughtIsStampedWithItsOwnSegment)
{
    struct Case {
        JSValue lastVoicedAt;
        double inputEndedAt;
    };
    // When lastVoicedAt is 900 it gives the end of the input. When it is null or absent, the
    // segment's end of 1000 is used.
    const std::vector<Case> cases = {{JSValue(900), 900}, {JSValue::null(), 1000}, {JSValue(), 1000}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        // The round number goes into both the id and the text, so no thought repeats an earlier
        // one and gets dropped as a duplicate.
        const std::string id = "t" + std::to_string(++round);
        probe(*engine).setMarks({mark(id.c_str(), 1), mark("other", 1)});
        JSObject segment{{"start", 100},
                         {"end", 1000},
                         {"transcriptReadyAt", 1200},
                         {"text", JSString("make heading " + std::to_string(round) + " red")}};
        // Undefined is tested by leaving the key out altogether, while null is stored as a value.
        if (!c.lastVoicedAt.isUndefined()) segment.set("lastVoicedAt", c.lastVoicedAt);
        probe(*engine).sendThought(segment, (*site)["id"], JSValue(id));
        // The request's marks leave the loose list at once.
        ASSERT_EQ(engine->marks().size(), 1u);
        settle();
        const Engine::Ref task = probe(*engine).tasks.back();
        EXPECT_EQ(EngineRules::markRequests(task), std::vector<JSValue>{JSValue(id)});
        const JSValue latency = (*task)["latency"];
        EXPECT_EQ(latency["inputEndedAt"].toNumber(), c.inputEndedAt);
        EXPECT_EQ(latency["speechEndedAt"].toNumber(), c.inputEndedAt);
        EXPECT_EQ(latency["speechCommittedAt"].toNumber(), 1000);
        EXPECT_EQ(latency["transcriptReadyAt"].toNumber(), 1200);
    }
}

TEST_F(EngineSubmission, TheRequestHearsWhatBecameOfItsMarks)
{
    struct Case {
        const char* name;
        bool review;
        bool drawsMarks;
        std::string event;
        std::string status;
    };
    // With review on, the request is reported as held and its task is pending. Without review the
    // event says whether the task took marks: true with one mark, false with none.
    const std::vector<Case> cases = {
        {"held for review", true, true, "held r1", "pending"},
        {"queued", false, true, "marks r1 true", "queued"},
        {"queued without marks", false, false, "marks r1 false", "queued"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe(*engine).tasks.clear();
        engine->setReview(c.review);
        // Drops events from earlier cases, so the voice events and the first published state below
        // belong to this one.
        events.clear();
        request("r1", {"make the header blue"},
                c.drawsMarks ? std::vector<Context>{mark("r1", 1)} : std::vector<Context>{},
                c.drawsMarks ? 1 : 0);
        EXPECT_EQ(voiceEvents(), (std::vector<std::string>{"start r1", "stop r1", c.event}));
        // The state the submission published shows the task as it was made.
        std::optional<JSObject> first;
        // Takes the first state that has a task, because request() keeps the loop running and
        // later states may show the task further along.
        for (const JSObject& state : states())
            if (!state["tasks"].arrayValue()->empty()) {
                first = state;
                break;
            }
        ASSERT_TRUE(first.has_value());
        const JSValue published = (*(*first)["tasks"].arrayValue())[0];
        EXPECT_EQ(published["status"].jsString().utf8(), c.status);
        if (c.review) {
            EXPECT_TRUE(published["sendsAt"].isNumber());
            // The held task has a send time, so it is cancelled before the next case empties the
            // list and uses the id r1 again.
            engine->cancelTask((*probe(*engine).tasks[0])["id"]);
        }
    }
}

TEST_F(EngineSubmission, TheCardTitleArrivesLaterAndOnlyForAnUnfinishedTask)
{
    struct Call {
        std::string key;
        std::string model;
        std::string source;
        JSPromise<JSString> reply;
    };
    // Keeps the arguments and an open promise for each title request, so the test decides when and
    // how each one is answered.
    std::vector<Call> calls;
    titles = [this, &calls](const JSString& key, const JSValue& model,
                                              const JSValue& source, const std::vector<Context>&) {
        calls.push_back(
            {key.utf8(), model.jsString().utf8(), source.jsString().utf8(), JSPromise<JSString>(loop)});
        // The engine gets a copy of the promise kept in the list, and settling the kept one later
        // settles the engine's as well.
        return calls.back().reply;
    };
    EXPECT_EQ(outcome(submit("make the header blue", (*site)["id"])), "");
    EXPECT_EQ(outcome(submit("make the footer green", (*site)["id"])), "");
    EXPECT_EQ(outcome(submit("make the sidebar wider", (*site)["id"])), "");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].key, "sk-test");
    EXPECT_EQ(calls[0].model, "gpt-4.1-mini");
    EXPECT_EQ(calls[0].source, "make the header blue");

    const std::string longTitle(120, 'x');
    // The second task is finished before its title arrives, so "Green footer" must be ignored.
    probe(*engine).tasks[1]->set("status", "done");
    // Line breaks and repeated spaces in a reply become single spaces and the ends are trimmed.
    calls[0].reply.resolve(JSString("  Blue\n\n header  "));
    calls[1].reply.resolve(JSString("Green footer"));
    // A failed title request is not shown to the user: the task simply gets no preview title and
    // error() stays empty.
    calls[2].reply.reject(JSError("Request failed with status 500"));
    settle();
    const JSValue id0 = (*probe(*engine).tasks[0])["id"];
    EXPECT_EQ(probe(*engine).previewTitles.get(id0).jsString().utf8(), "Blue header");
    EXPECT_FALSE(probe(*engine).previewTitles.has((*probe(*engine).tasks[1])["id"]));
    EXPECT_FALSE(probe(*engine).previewTitles.has((*probe(*engine).tasks[2])["id"]));
    EXPECT_EQ(engine->error().utf8(), "");

    // Titles are cut to 100 code units.
    EXPECT_EQ(outcome(submit("make the nav sticky", (*site)["id"])), "");
    // The newest call belongs to the fourth task; its reply of 120 characters must come out as
    // 100.
    calls.back().reply.resolve(JSString(longTitle));
    settle();
    EXPECT_EQ(probe(*engine).previewTitles.get((*probe(*engine).tasks.back())["id"]).jsString().utf8(),
              std::string(100, 'x'));
}

} // namespace
