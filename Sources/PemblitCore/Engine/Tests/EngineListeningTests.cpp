/*
 * Takes voice requests through start, speech, stop and finish, with a scripted voice client and a
 * loop clock that the tests move by hand, so that waits of seconds are checked to the millisecond.
 * A stop returns no promise when there is nothing to finish; otherwise its promise covers the
 * waits for the last audio, for owed transcripts and for announced marks, after which the speech
 * may become a task. A segment made by speak() stays owed until answer() gives its text.
 * voiceEvents() shows the start, stop and marks events in order, and tests clear events to look at
 * one step alone.
 */
#include "EngineVoiceScript.h"

#include <cmath>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

// The status from the moment listening ends until the finish has reset the connection, so seeing
// it means that a finish is not through its reset.
const std::string finishing = "Finishing your last thought\u2026";

class EngineListening : public ListeningFixture {
protected:
    std::string status() const { return probe(*engine).status.jsString().utf8(); }

    // Stops the open request and returns its finish (if any).
    std::optional<JSPromise<void>> stop(const char* id, double marks = 0, bool awaitFinalAudio = false)
    {
        // The stop time is the loop's present time. With marks left at 0 the finish waits for no
        // marks.
        return engine->stopListening(JSValue(id), loop.now(), awaitFinalAudio, JSValue(marks));
    }

    // A start with this key is refused with `error` and leaves the engine ready, not listening.
    void expectRefusedStart(const char* key, const std::string& error)
    {
        // Key and status are written straight into the engine, past setKey, so a bad key gets as
        // far as startListening without a connection being readied for it first.
        probe(*engine).key = JSValue(key);
        probe(*engine).status = "Ready when you are";
        events.clear();
        EXPECT_EQ(outcome(engine->startListening(JSValue("r1"), true)), error);
        // A refused start still raises a stop for its id, with no start before it and no marks
        // after it.
        EXPECT_EQ(voiceEvents(), std::vector<std::string>{"stop r1"});
        EXPECT_EQ(status(), "Ready when you are");
        EXPECT_FALSE(probe(*engine).voiceRequest);
        EXPECT_FALSE(probe(*engine).listening);
    }
};

TEST_F(EngineListening, RefusedWithoutAProjectOrAKey)
{
    struct Case {
        const char* name;
        bool project;
        const char* key;
        std::string error;
    };
    // The last case lacks both and expects the project's text, so the project is checked before
    // the key. Both checks come before the client is asked to open anything, which is why starts
    // stays empty.
    const std::vector<Case> cases = {
        {"no project", false, "sk-test", "Add a project first."},
        {"no key", true, "", Engine::noKey().utf8()},
        {"neither", false, "", "Add a project first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe(*engine).activeProjectId = c.project ? (*site)["id"] : JSValue::null();
        expectRefusedStart(c.key, c.error);
        EXPECT_TRUE(scripted->starts.empty());
    }
    // The text tells where the key is read from, never to rebuild.
    EXPECT_NE(Engine::noKey().utf8().find("PEMBLIT_OPENAI_KEY"), std::string::npos);
    EXPECT_EQ(Engine::noKey().utf8().find("Rebuild"), std::string::npos);
}

TEST_F(EngineListening, ListeningStartsOnceTheConnectionIsOpen)
{
    // Leaves an old partial text and an old error behind; the checks further down show that a
    // start clears both.
    voice->partial[0](JSValue("old"));
    engine->report(std::make_exception_ptr(JSError("old error")));
    auto opened = engine->startListening(JSValue("r1"), true);
    // Announced only when the connection is open.
    EXPECT_EQ(count(EngineEvent::Kind::audioStart), 0u);
    // outcome gives the promise's error text, empty when it succeeded. The start event is there
    // only after this.
    EXPECT_EQ(outcome(opened), "");
    EXPECT_EQ(voiceEvents(), std::vector<std::string>{"start r1"});
    ASSERT_EQ(scripted->starts.size(), 1u);
    EXPECT_EQ(scripted->starts[0].first.utf8(), "sk-test");
    EXPECT_EQ(scripted->starts[0].second, Engine::voiceModel());
    EXPECT_TRUE(probe(*engine).listening);
    EXPECT_EQ(status(), "Listening. Think aloud.");
    EXPECT_EQ(engine->error().utf8(), "");
    EXPECT_EQ(text(engine->state()["partial"]), "");
    ASSERT_TRUE(probe(*engine).pushToTalk);
    // The loop clock has not moved during the start, so the times can be compared exactly.
    EXPECT_EQ(probe(*engine).pushToTalk->startedAt, loop.now());
    EXPECT_TRUE(probe(*engine).pushToTalk->projectId.strictEquals((*site)["id"]));

    // A second "listen" while one is open changes nothing.
    events.clear();
    EXPECT_EQ(outcome(engine->startListening(JSValue("r2"), false)), "");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(probe(*engine).voiceRequest->id.strictEquals(JSValue("r1")));
}

TEST_F(EngineListening, AFailedConnectionRestoresTheStatusAndExplainsABadKey)
{
    struct Case {
        const char* key;
        std::string error;
    };
    // The client fails each start with the same text, so only the key makes the difference: a line
    // feed or U+007F in it brings the explanation, a plain key leaves the client's error as it is.
    // The escape \x7f ends where it does because s is no hex digit; a letter from a to f after it
    // would be read as part of the number.
    const std::vector<Case> cases = {
        {"sk-test\n", Engine::invalidKeyCharacter().utf8()},
        {"sk-te\x7fst", Engine::invalidKeyCharacter().utf8()},
        {"sk-test", "Unexpected server response: 401"},
    };
    scripted->startFailure = "Unexpected server response: 401";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        expectRefusedStart(c.key, c.error);
    }
}

TEST_F(EngineListening, StopWhileTheConnectionIsStillOpening)
{
    // The client's start hangs on this promise until the test resolves it, which holds the request
    // between its start and an open connection.
    JSPromise<void> socket(loop);
    scripted->heldStart = socket;
    auto opened = engine->startListening(JSValue("r1"), true);
    settle();
    const int stopsBefore = scripted->stops;
    // Nothing was heard yet, so there is no finish to return. The events, the client's stop and
    // the status are all done within the call, without the loop running in between.
    EXPECT_FALSE(stop("r1").has_value());
    EXPECT_EQ(voiceEvents(), (std::vector<std::string>{"stop r1", "marks r1 false"}));
    EXPECT_EQ(scripted->stops, stopsBefore + 1);
    EXPECT_EQ(status(), "Ready when you are");

    // The connection opening late starts nothing.
    events.clear();
    socket.resolve();
    EXPECT_EQ(outcome(opened), "");
    EXPECT_TRUE(voiceEvents().empty());
    EXPECT_FALSE(probe(*engine).listening);
    EXPECT_FALSE(probe(*engine).pushToTalk);
}

TEST_F(EngineListening, AStopForAnotherRequestOnlySettlesItsMarks)
{
    listen("r1");
    events.clear();
    EXPECT_FALSE(stop("r2").has_value());
    EXPECT_EQ(voiceEvents(), std::vector<std::string>{"marks r2 false"});
    EXPECT_TRUE(probe(*engine).listening);
    EXPECT_TRUE(probe(*engine).voiceRequest);
    // Ids match strictly: the number 1 is not the text "1".
    engine->stopListening(JSValue(1), std::nullopt, false, JSValue(0));
    EXPECT_TRUE(probe(*engine).voiceRequest);
}

TEST_F(EngineListening, TheLastAudioIsAwaitedForAtMost700Milliseconds)
{
    struct Case {
        const char* name;
        bool awaitFinalAudio;
        std::optional<double> committedAfter;
        double finishingAfter;
    };
    // finishingAfter counts from the stop, and 150 ms follow the audio wait in each case. Without
    // that wait listening ends at 150. A segment closed at 500 is noticed at 525, which makes 675.
    // One that never closes uses up the limit of 700, which makes 850.
    const std::vector<Case> cases = {
        {"not awaited", false, std::nullopt, 150},
        {"segment closes", true, 500, 525 + 150},
        {"segment never closes", true, std::nullopt, 700 + 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listen("r1");
        // Opens a segment and leaves it open. Only endSpeech closes it, so in the last case the
        // audio wait has to run to its limit.
        engine->beginSpeech(JSValue(loop.now()), JSValue("r1"));
        const double stoppedAt = loop.now();
        auto finished = stop("r1", 0, c.awaitFinalAudio);
        ASSERT_TRUE(finished.has_value());
        if (c.committedAfter) {
            advanceBy(*c.committedAfter);
            engine->endSpeech(JSValue(loop.now()), JSValue(loop.now()), JSValue("r1"), JSValue(0));
        }
        // Goes to one millisecond before the expected moment, however much time is already spent.
        // In the second case 500 ms have passed, so this moves 675 - 1 - 500 = 174 and the next
        // step the last one.
        advanceBy(stoppedAt + c.finishingAfter - 1 - loop.now());
        EXPECT_TRUE(probe(*engine).listening);
        advanceBy(1);
        EXPECT_FALSE(probe(*engine).listening);
        EXPECT_EQ(status(), finishing);
        // Let the rest of the finish run out, answering whatever is still owed.
        scripted->open.reset();
        // Ends only because each answer takes a segment out of waiting. Without the empty answers,
        // a segment still owed would hold the finish for the whole transcript wait.
        while (!scripted->waiting.empty())
            scripted->answer("");
        advanceBy(10000);
        EXPECT_EQ(outcome(*finished), "");
        EXPECT_FALSE(probe(*engine).stoppingVoice);
    }
}

TEST_F(EngineListening, TheStopWaitsForTranscriptsForAtMost5Seconds)
{
    // Answered late: submitted at the poll after the answer.
    listen("r1");
    speak("r1", loop.now(), loop.now() + 800);
    advanceBy(1000);
    auto finished = stop("r1");
    // The first 150 ms come before the transcript wait, and 2000 ms into that wait is a polling
    // moment. The answer therefore arrives just after a check and is seen 100 ms later, which the
    // steps of 99 and 1 pin down.
    advanceBy(150 + 2000);
    EXPECT_EQ(status(), finishing);
    EXPECT_TRUE(probe(*engine).tasks.empty());
    scripted->answer("make the header blue");
    advanceBy(99);
    EXPECT_TRUE(probe(*engine).tasks.empty());
    advanceBy(1);
    EXPECT_EQ(submittedTexts(), std::vector<std::string>{"make the header blue"});
    EXPECT_EQ(outcome(*finished), "");
    EXPECT_EQ(engine->error().utf8(), "");

    // Never answered: the wait ends at 5000 ms with an error and nothing submitted.
    listen("r2");
    speak("r2", loop.now(), loop.now() + 800);
    advanceBy(1000);
    events.clear();
    finished = stop("r2");
    // The 5000 ms count from the end of the first 150, so this stands one millisecond before the
    // limit.
    advanceBy(150 + 4999);
    EXPECT_EQ(engine->error().utf8(), "");
    EXPECT_TRUE(probe(*engine).stoppingVoice);
    advanceBy(1);
    EXPECT_EQ(outcome(*finished), "");
    EXPECT_EQ(engine->error().utf8(),
              "The last speech segment did not finish. Check your edits and repeat it if needed.");
    // Still only the task of r1, so r2 added none.
    EXPECT_EQ(probe(*engine).tasks.size(), 1u);
    EXPECT_EQ(voiceEvents(), (std::vector<std::string>{"stop r2", "marks r2 false"}));
    // The first request's task is still with the agent.
    ASSERT_TRUE(probe(*engine).active);
    EXPECT_EQ(status(), "Working through your edits");
}

TEST_F(EngineListening, TheStopWaitsForTheAnnouncedMarksForAtMost3Seconds)
{
    struct Case {
        const char* name;
        JSValue announced;
        // When the second mark is reported failed, counted from the stop; none: never.
        std::optional<double> failedAt;
        // When the request is submitted, counted from the stop.
        double submittedAt;
    };
    // The mark wait starts 150 ms after the stop (the transcript is in by then) and polls
    // every 50 ms until 3150.
    const std::vector<Case> cases = {
        {"a failed mark counts as arrived", JSValue(2), 1150, 1200},
        {"one never comes", JSValue(2), std::nullopt, 3150},
        {"a count in text", JSValue("2"), std::nullopt, 3150},
        {"undefined counts 0", JSValue(), std::nullopt, 150},
        {"null counts 0", JSValue::null(), std::nullopt, 150},
        {"unparsable never waits", JSValue("two"), std::nullopt, 150},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "r" + std::to_string(++round);
        listen(id.c_str());
        speak(id.c_str(), loop.now(), loop.now() + 500);
        // The size differs in each round (7, 14, 21 and so on), so no two requests carry the same
        // text.
        scripted->answer("make the heading " + std::to_string(round * 7) + " pixels bigger");
        // setMarks takes the whole list and releases the captures of what is missing from it, so
        // the present marks are copied and the new one is added to them.
        std::vector<Context> marks = engine->marks();
        marks.push_back(mark(id.c_str(), 1));
        probe(*engine).setMarks(marks);
        // The transcript was answered before the stop, so the times measured below come from the
        // mark wait and not from the transcript wait.
        advanceBy(1000);
        // Tasks of earlier rounds stay in the list, so the count is compared with the one just
        // before this stop.
        const size_t before = probe(*engine).tasks.size();
        const double stoppedAt = loop.now();
        auto finished = engine->stopListening(JSValue(id), stoppedAt, false, c.announced);
        if (c.failedAt) {
            advanceBy(stoppedAt + *c.failedAt - loop.now());
            engine->addMark(JSObject{{"type", "mark"}, {"requestId", JSString(id)}, {"failed", true}});
        }
        advanceBy(stoppedAt + c.submittedAt - 1 - loop.now());
        EXPECT_EQ(probe(*engine).tasks.size(), before);
        advanceBy(1);
        ASSERT_EQ(probe(*engine).tasks.size(), before + 1);
        // The mark that came is in the task; the failed one is forgotten.
        EXPECT_EQ(EngineRules::markRequests(probe(*engine).tasks.back()).size(), 1u);
        EXPECT_EQ(outcome(*finished), "");
        EXPECT_FALSE(probe(*engine).failedMarks.has(JSValue(id)));
    }
}

TEST_F(EngineListening, AConnectionLostWhileFinishingSubmitsNothing)
{
    listen("r1");
    speak("r1", loop.now(), loop.now() + 500);
    scripted->answer("make the header blue");
    events.clear();
    auto finished = stop("r1");
    // Calls the listeners registered on the client, as a lost connection would. The transcript is
    // already in, and the speech still becomes no task: a loss during the finish drops the whole
    // request.
    for (const auto& closed : scripted->closed)
        closed();
    advanceBy(1000);
    EXPECT_EQ(outcome(*finished), "");
    EXPECT_TRUE(probe(*engine).tasks.empty());
    EXPECT_EQ(engine->error().utf8(),
              "The voice connection closed before the request finished. Please repeat it.");
    EXPECT_EQ(voiceEvents(), (std::vector<std::string>{"stop r1", "marks r1 false"}));
}

TEST_F(EngineListening, AResetThatCannotReadyTheNextConnectionFailsTheFinish)
{
    listen("r1");
    auto finished = stop("r1");
    // Set only after the listen and the stop, so that the failure strikes when the finish readies
    // the next connection and not when r1 opens.
    scripted->prepareFailure = "socket hang up";
    advanceBy(1000);
    EXPECT_EQ(outcome(*finished), "socket hang up");
    // The reset stopped before its status and publish.
    EXPECT_EQ(status(), finishing);
    EXPECT_FALSE(probe(*engine).stoppingVoice);
    EXPECT_FALSE(probe(*engine).pushToTalk);

    // The stop of a request whose connection never opened throws the same error.
    scripted->heldStart = JSPromise<void>(loop);
    // The held start is never resolved, so r2 is still opening when the stop comes. With no finish
    // to carry the error, the reset runs inside the stop and its error leaves through the call
    // itself.
    engine->startListening(JSValue("r2"), true);
    settle();
    EXPECT_THROW(stop("r2"), JSError);
}

TEST_F(EngineListening, AmbientSpeechMakesNoTaskAndDropsTheMarks)
{
    listen("r1");
    speak("r1", loop.now(), loop.now() + 500);
    // The transcript does arrive, but it holds only filler words. That ends the request quietly:
    // no task and, unlike an unanswered segment, no error.
    scripted->answer("um yeah okay");
    probe(*engine).setMarks({mark("r1", 1)});
    events.clear();
    // The one announced mark is already in the list, so the finish has no mark to wait for and
    // 1000 ms are enough.
    auto finished = stop("r1", 1);
    advanceBy(1000);
    EXPECT_EQ(outcome(*finished), "");
    EXPECT_TRUE(probe(*engine).tasks.empty());
    EXPECT_EQ(engine->error().utf8(), "");
    EXPECT_TRUE(engine->marks().empty());
    EXPECT_EQ(voiceEvents(), (std::vector<std::string>{"stop r1", "marks r1 false"}));
}

TEST_F(EngineListening, ThinkAloudSubmitsEverySegmentOnItsOwn)
{
    // With false there is no push-to-talk request. Each segment becomes a task once its transcript
    // is in, without waiting for a stop.
    listen("t0", false);
    EXPECT_FALSE(probe(*engine).pushToTalk);
    speak("t1", loop.now(), loop.now() + 500);
    // A segment without a request id is bound to the project only.
    speak("", loop.now() + 600, loop.now() + 900);
    // Segments are numbered from 0 in the order they are spoken. The number leads to the request
    // id in thoughts and to the project in destinations; the segment spoken with an empty id gives
    // undefined in thoughts.
    EXPECT_TRUE(probe(*engine).thoughts.get(JSValue(0)).strictEquals(JSValue("t1")));
    EXPECT_TRUE(probe(*engine).thoughts.get(JSValue(1)).isUndefined());
    EXPECT_TRUE(probe(*engine).destinations.get(JSValue(1)).strictEquals((*site)["id"]));
    events.clear();
    scripted->answer("make the footer green");
    scripted->answer("make the header blue");
    settle();
    EXPECT_EQ(submittedTexts(), (std::vector<std::string>{"make the footer green", "make the header blue"}));
    // Two segments were submitted but only one had an id, so there is one marks event.
    EXPECT_EQ(voiceEvents(), std::vector<std::string>{"marks t1 false"});

    // A third segment never answered is settled by the stop's reset.
    speak("t3", loop.now(), loop.now() + 500);
    scripted->open.reset();
    events.clear();
    auto finished = stop("t0");
    // The finish takes its first 150 ms and then the whole transcript wait, because t3 stays
    // unanswered.
    advanceBy(150 + 5000);
    EXPECT_EQ(outcome(*finished), "");
    EXPECT_EQ(voiceEvents(), (std::vector<std::string>{"stop t0", "marks t3 false"}));
    // Nothing may stay in the map after the reset: numbers are used again on the next connection,
    // and an old entry would tie a new segment to the wrong request.
    EXPECT_TRUE(probe(*engine).thoughts.pairs().empty());
    EXPECT_EQ(probe(*engine).tasks.size(), 2u);
}

TEST_F(EngineListening, AListenDuringAFinishWaitsForIt)
{
    listen("r1");
    speak("r1", loop.now(), loop.now() + 500);
    scripted->answer("make the header blue");
    auto finished = stop("r1");
    auto next = engine->startListening(JSValue("r2"), true);
    settle();
    // The one start is that of r1; the call for r2 has returned a promise but has not reached the
    // client.
    EXPECT_EQ(scripted->starts.size(), 1u);
    // Covers the 150 ms of r1's finish, after which the held start of r2 goes on by itself.
    advanceBy(200);
    EXPECT_EQ(outcome(*finished), "");
    EXPECT_EQ(outcome(next), "");
    EXPECT_EQ(scripted->starts.size(), 2u);
    EXPECT_TRUE(probe(*engine).listening);
    // r1 used segment 0, so without a reset the first segment of r2 would be number 1.
    EXPECT_EQ(probe(*engine).nextTranscript, 0);
    EXPECT_EQ(submittedTexts(), std::vector<std::string>{"make the header blue"});
}

TEST_F(EngineListening, AStopBeforeTheFinishEndsSettlesTheWaitingRequest)
{
    listen("r1");
    auto finished = stop("r1");
    auto next = engine->startListening(JSValue("r2"), true);
    settle();
    events.clear();
    auto same = stop("r2");
    ASSERT_TRUE(same.has_value());
    // No second finish is begun. The stop returns the promise of the running one, which is
    // compared by identity.
    EXPECT_TRUE(*same == *finished);
    EXPECT_EQ(voiceEvents(), (std::vector<std::string>{"stop r2", "marks r2 false"}));
    advanceBy(1000);
    EXPECT_EQ(outcome(next), "");
    // The waiting request never opens a connection of its own.
    EXPECT_EQ(scripted->starts.size(), 1u);
    EXPECT_FALSE(probe(*engine).listening);
    // r2 is settled within its stop call, r1 only when its finish ends, hence this order.
    EXPECT_EQ(voiceEvents(), (std::vector<std::string>{"stop r2", "marks r2 false", "marks r1 false"}));
}

} // namespace

TEST_F(EngineListening, ClosingEndsAStopThatWaitsForItsMarks)
{
    listen("r");
    speak("r", loop.now(), loop.now() + 500);
    scripted->answer("make the heading bigger");
    advanceBy(1000);
    const size_t before = probe(*engine).tasks.size();
    // Two marks are announced and none was added, so 500 ms later the finish is still in its mark
    // wait, which would otherwise last until 3150.
    engine->stopListening(JSValue("r"), loop.now(), false, JSValue(2));
    advanceBy(500);
    EXPECT_EQ(outcome(engine->close()), "");
    // Counted once close has ended, so a save made by closing itself is not taken for a later one.
    const size_t writes = log->sessionWrites().size();
    events.clear();
    // Nothing of the stopped request goes on: no task, no state, no save.
    advanceBy(10000);
    settle();
    EXPECT_EQ(probe(*engine).tasks.size(), before);
    EXPECT_EQ(log->sessionWrites().size(), writes);
    EXPECT_TRUE(states().empty());
    // A publish asked for after the close must raise no state and start no save either. The time
    // that follows lets a delayed save show itself.
    engine->publish(true);
    advanceBy(5000);
    EXPECT_EQ(log->sessionWrites().size(), writes);
    EXPECT_TRUE(states().empty());
}

namespace {

TEST_F(EngineListening, AVoiceErrorEndsTheRequestWhileListeningAndFailsOnlyTheSpeechDuringAFinish)
{
    // Calls the error listeners registered on the client, so the engine sees the failure just as
    // it would see one from the connection.
    auto fail = [this](const char* text) {
        for (const auto& listener : scripted->error)
            listener(JSError(text));
    };

    // While listening: the request ends at once and nothing of it is submitted.
    listen("r1");
    speak("r1", loop.now(), loop.now() + 500);
    const int stopsBefore = scripted->stops;
    events.clear();
    fail("socket hang up");
    EXPECT_FALSE(probe(*engine).listening);
    EXPECT_FALSE(probe(*engine).voiceRequest);
    EXPECT_FALSE(probe(*engine).pushToTalk);
    EXPECT_EQ(scripted->stops, stopsBefore + 1);
    EXPECT_EQ(engine->error().utf8(), "socket hang up");
    EXPECT_EQ(voiceEvents(), std::vector<std::string>{"stop r1"});
    // The stopped client drops the segments it still owed.
    scripted->waiting.clear();
    // Goes past the 150 + 5000 ms that a finish may spend on a missing transcript, so one still
    // running would have shown itself by now.
    advanceBy(6000);
    EXPECT_TRUE(probe(*engine).tasks.empty());

    // During a finish: the finish still ends, the error shows, the speech is not submitted.
    engine->clearError();
    listen("r2");
    speak("r2", loop.now(), loop.now() + 500);
    scripted->answer("make the footer red");
    auto finished = stop("r2");
    ASSERT_TRUE(finished.has_value());
    fail("connection reset");
    EXPECT_EQ(engine->error().utf8(), "connection reset");
    advanceBy(1000);
    EXPECT_EQ(outcome(*finished), "");
    EXPECT_TRUE(probe(*engine).tasks.empty());
    EXPECT_FALSE(probe(*engine).stoppingVoice);

    // With no request open, an error changes nothing.
    engine->clearError();
    fail("late error");
    EXPECT_EQ(engine->error().utf8(), "");
}

TEST_F(EngineListening, SettingsAreRefusedUntilListeningHasEnded)
{
    const JSValue record = JSObject{{"codingModel", "other"}};
    // Each call tries the same record and key again, so the results differ only by the state the
    // engine is in.
    const auto configured = [&] { return outcome(engine->configure(record, JSValue("sk-new"))); };
    const std::string refused = "Stop listening before changing settings.";

    listen("r1");
    EXPECT_EQ(configured(), refused);
    auto finished = stop("r1");
    // Still refused while the stop is finishing.
    EXPECT_EQ(configured(), refused);
    // The refusal comes before anything is stored, so the refused calls have left the old key in
    // place.
    EXPECT_EQ(text(probe(*engine).key), "sk-test");
    advanceBy(1000);
    EXPECT_EQ(outcome(*finished), "");
    EXPECT_EQ(configured(), "");
    EXPECT_EQ(text(probe(*engine).key), "sk-new");
    EXPECT_EQ(text(engine->configuration()["codingModel"]), "other");
}

} // namespace
