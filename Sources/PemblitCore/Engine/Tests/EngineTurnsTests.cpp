/*
 * Drives the engine's turn start from queue to agent over fake Codex and Claude clients. A test
 * queues a task on the fixture's project, calls `pump`, and then reads what the fakes recorded and
 * what the engine wrote back to the task. Preparation has two parts, the excerpt lookup and the
 * conversation, which `prepare` can start early and `pump` picks up or redoes. Held promises let a
 * test choose which part settles first, and `settle` must run before a result is read. The last
 * test checks the rule for signed-out errors alone, without an engine.
 */
#include "EngineRoadFakes.h"

#include "PemblitCore/Prompts/Queue.h"

using namespace pemblit;
using namespace pemblit::testing;

namespace {

// Keeps the object's own entry order, so a comparison with this list checks the order of the keys
// as well as their presence.
std::vector<std::string> keys(const JSObject& object)
{
    std::vector<std::string> list;
    for (const auto& [key, value] : object.entries())
        list.push_back(key.utf8());
    return list;
}

} // namespace

class EngineTurns : public RoadFixture {
protected:
    EngineTurns() { excerpts = {SourceExcerpt{"index.html", "<h1>Hi</h1>", 3, 3, 9}}; }

    // Adds a task that is ready for `pump`. The id also names its screen capture, and a field in
    // `extra` replaces the default of the same name, as the null `latency` does in one test.
    Engine::Ref queued(const char* id, JSObject extra = {})
    {
        JSObject fields{{"createdAt", loop.now()},
                        {"instruction", "Make the header blue"},
                        {"source", "make the header blue"},
                        {"projectFolder", (*site)["cwd"]},
                        {"latency", JSObject()},
                        {"contexts", JSValue::array({screen(capture(id))})}};
        return addTask(id, (*site)["id"], "queued", fields.merging(extra));
    }

    void useClaude() { engine->setAgent((*site)["id"], JSObject{{"agent", "claude"}, {"model", "sonnet"}}); }
};

TEST_F(EngineTurns, TheTurnGetsThePromptImagesFolderAndOptionsOnEitherAgent)
{
    // Both passes share one engine, so the Claude pass also shows that nothing of the Codex turn
    // lingers.
    for (const bool onClaude : {false, true}) {
        SCOPED_TRACE(onClaude ? "claude" : "codex");
        if (onClaude)
            useClaude();
        else
            engine->setAgent((*site)["id"], JSObject{{"agent", "codex"}, {"model", "gpt-x"}});
        const Engine::Ref task = queued(onClaude ? "c" : "x");
        EXPECT_EQ(outcome(engine->pump()), "");
        // The checks below read the last entry of the fakes' lists, which belongs to this task
        // only if it became the active one.
        ASSERT_EQ(probe(*engine).active, task);

        const std::vector<InputItem>& input = onClaude ? turnClaude->inputs.back() : turnCodex->inputs.back();
        const JSObject options = onClaude ? *turnClaude->runOptions.back() : turnCodex->runOptions.back();
        const JSString folder = onClaude ? *turnClaude->folders.back() : turnCodex->folders.back();
        ASSERT_FALSE(input.empty());
        EXPECT_EQ(input.front().kind(), InputItem::Kind::text);
        // The task keeps exactly the text that was sent, not a second rendering of it.
        EXPECT_EQ((*task)["prompt"].jsString(), input.front().payload());
        EXPECT_TRUE(input.front().payload().includes("Make the header blue"));
        EXPECT_TRUE(input.front().payload().includes("index.html (lines 3-3 of 9)"));

        // Each recorded image is handed over as its label followed by the file.
        std::vector<JSString> sent;
        // Starts at 1 because the prompt is item 0, which also keeps `input[i - 1]` in range.
        for (size_t i = 1; i < input.size(); ++i)
            if (input[i].kind() == InputItem::Kind::localImage) {
                sent.push_back(input[i].payload());
                EXPECT_EQ(input[i - 1].kind(), InputItem::Kind::text);
            }
        std::vector<JSString> recorded;
        const JSValue images = (*task)["promptImages"];
        for (const JSValue& image : *images.arrayValue())
            recorded.push_back(image["path"].jsString());
        // Without this, two empty lists would compare equal and the image check would prove
        // nothing.
        EXPECT_FALSE(recorded.empty());
        EXPECT_EQ(sent, recorded);
        // Compares two booleans: the note has to be the last item for Claude and must not be the
        // last item for Codex.
        EXPECT_EQ(input.back() == InputItem::text(Queue::claudeNote()), onClaude);

        EXPECT_EQ(keys(options), (std::vector<std::string>{"agent", "model", "schema"}));
        const AgentDefaults agents = AgentDefaults::drivers();
        // A task that came from push-to-talk is asked for a title too, so the expected schema
        // depends on `sourceKind`.
        const bool titled = (*task)["sourceKind"].strictEquals(JSValue("pushToTalk"));
        EXPECT_EQ(options["schema"], JSValue(titled ? agents.titledResultSchema() : agents.resultSchema()));
        EXPECT_EQ(folder, (*site)["cwd"].jsString());
        EXPECT_EQ(text((*task)["turnId"]), onClaude ? "claude-turn" : "turn-1");
        // The Codex pass left "turn-1" here, so "null" in the Claude pass means that the earlier
        // turn was cleared.
        EXPECT_EQ(text(codex->currentTurn), onClaude ? "null" : "turn-1");
        // The clock does not move while the pump runs, so both times equal the current loop time.
        EXPECT_EQ((*task)["latency"]["sourceReadyAt"].toNumber(), loop.now());
        EXPECT_EQ((*task)["latency"]["turnRequestedAt"].toNumber(), loop.now());
        // Frees the active slot, so that the next pass can start its own task.
        engine->finish("done", "");
        settle();
    }
}

// While Codex is not connected, `prepare` starts the lookup but opens no conversation; the pump
// later fills in the missing half.
TEST_F(EngineTurns, WithoutCodexTheHeadStartHoldsOnlyTheLookup)
{
    probe(*engine).connected = false;
    const Engine::Ref task = queued("t", JSObject{{"latency", JSValue::null()}});
    probe(*engine).prepare(task);
    settle();
    // Prepared work is kept under the task's id until the pump takes it.
    const auto record = *probe(*engine).prepared.get(JSValue("t"));
    EXPECT_FALSE(record->conversation.has_value());
    EXPECT_EQ(lookups.size(), 1u);
    // A count taken beforehand, because the list may already hold conversations opened for other
    // reasons.
    const size_t openedBefore = turnCodex->opened.size();

    probe(*engine).connected = true;
    EXPECT_EQ(outcome(engine->pump()), "");
    EXPECT_EQ(text((*task)["status"]), "editing");
    // The pump opened the conversation itself and kept the early lookup.
    EXPECT_GT(turnCodex->opened.size(), openedBefore);
    EXPECT_EQ(lookups.size(), 1u);
    EXPECT_FALSE(probe(*engine).prepared.has(JSValue("t")));
    // A task without latency data stays that way; the pump must not create the object just to
    // store its times.
    EXPECT_TRUE((*task)["latency"].isNull());
}

// A conversation opened for one agent is of no use to the other, so the pump has to release it and
// start on the agent now set.
TEST_F(EngineTurns, ChangedAgentSettingsGiveTheEarlyConversationBack)
{
    const Engine::Ref task = queued("t");
    task->set("status", "pending");
    probe(*engine).prepare(task);
    settle();
    // Fetched before the pump, which removes the entry from `prepared`.
    const auto record = *probe(*engine).prepared.get(JSValue("t"));
    ASSERT_TRUE(record->conversation && record->conversation->value.settled());
    const JSValue early = record->conversation->value.settled()->value();

    useClaude();
    task->set("status", "queued");
    EXPECT_EQ(outcome(engine->pump()), "");
    // Searches the list instead of comparing it whole, since other conversations may be released
    // as well.
    EXPECT_NE(std::find(turnCodex->released.begin(), turnCodex->released.end(), early),
              turnCodex->released.end());
    ASSERT_EQ(turnClaude->runs.size(), 1u);
    EXPECT_TRUE(turnCodex->runs.empty());
}

// A finished task may have changed the files, so excerpts looked up before that moment are stale.
// With a start at time t, `stale` is looked up at t, the last finish is t+10 and `fresh` is looked
// up at t+20.
TEST_F(EngineTurns, ALookupStartedBeforeTheLastFinishIsDoneAgain)
{
    const Engine::Ref stale = queued("stale");
    probe(*engine).prepare(stale);
    advanceBy(10);
    probe(*engine).lastFinishedAt = loop.now();
    advanceBy(10);
    const Engine::Ref fresh = queued("fresh");
    fresh->set("status", "pending");
    probe(*engine).prepare(fresh);
    settle();
    ASSERT_EQ(lookups.size(), 2u);

    EXPECT_EQ(outcome(engine->pump()), "");
    EXPECT_EQ(probe(*engine).active, stale);
    // Two early lookups plus the repeat for `stale` make three.
    EXPECT_EQ(lookups.size(), 3u);
    engine->finish("done", "");
    // With the last finish at 0 the early lookup of `fresh` counts as newer, so it is reused and
    // the count stays at 3.
    probe(*engine).lastFinishedAt = 0;
    fresh->set("status", "queued");
    EXPECT_EQ(outcome(engine->pump()), "");
    EXPECT_EQ(probe(*engine).active, fresh);
    EXPECT_EQ(lookups.size(), 3u);
}

// The run needs both the thread and the excerpts. Each pass settles one, checks that nothing has
// started, then settles the other and expects exactly one run.
TEST_F(EngineTurns, TheTurnStartsOnceWhicheverPreparationEndsLast)
{
    for (const bool conversationFirst : {true, false}) {
        SCOPED_TRACE(conversationFirst ? "conversation first" : "excerpts first");
        // The fake and the test hold the same promise, so resolving it here releases the engine's
        // wait.
        JSPromise<JSValue> thread(loop);
        JSPromise<Engine::Excerpts> found(loop);
        turnCodex->heldOpen = thread;
        heldLookup = found;
        // The thread must come from `heldOpen`; the checks for "held" below depend on it.
        probe(*engine).spare.reset();
        const Engine::Ref task = queued(conversationFirst ? "a" : "b");
        // Runs add up over the passes, so each pass compares with its own starting count.
        const size_t runs = turnCodex->runs.size();
        auto started = engine->pump();
        settle();
        EXPECT_EQ(turnCodex->runs.size(), runs);
        if (conversationFirst)
            thread.resolve(JSValue("held"));
        else
            found.resolve(excerpts);
        settle();
        EXPECT_EQ(turnCodex->runs.size(), runs);
        if (conversationFirst)
            found.resolve(excerpts);
        else
            thread.resolve(JSValue("held"));
        EXPECT_EQ(outcome(started), "");
        ASSERT_EQ(turnCodex->runs.size(), runs + 1);
        EXPECT_EQ(text(turnCodex->runs.back()), "held");
        EXPECT_EQ(text(probe(*engine).activeThread), "held");
        turnCodex->heldOpen.reset();
        heldLookup.reset();
        engine->finish("done", "");
        settle();
    }
}

// A failure in either stage ends up on the task as its status and result, while the pump's own
// promise still resolves.
TEST_F(EngineTurns, AFailedPreparationOrRunStartFailsTheTask)
{
    heldLookup = JSPromise<Engine::Excerpts>::rejected(JSError("git grep went away"), loop);
    const Engine::Ref lookupFailed = queued("l");
    EXPECT_EQ(outcome(engine->pump()), "");
    EXPECT_EQ(text((*lookupFailed)["status"]), "failed");
    EXPECT_EQ(text((*lookupFailed)["result"]), "git grep went away");
    // The second task has to get through its preparation to reach the refused run.
    heldLookup.reset();

    turnCodex->runFailure = JSString("Turn refused");
    const Engine::Ref runFailed = queued("r");
    EXPECT_EQ(outcome(engine->pump()), "");
    EXPECT_EQ(text((*runFailed)["status"]), "failed");
    EXPECT_EQ(text((*runFailed)["result"]), "Turn refused");
    // A failed task must not keep the active slot, or the queue behind it would stand still.
    EXPECT_FALSE(probe(*engine).active);
}

// The agent's answer to the run request may arrive after the task was ended, and must then neither
// revive the task nor overwrite its result.
TEST_F(EngineTurns, ARunThatSettlesAfterItsTaskEndedChangesNothing)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "rejected" : "resolved");
        JSPromise<JSValue> run(loop);
        turnCodex->heldRun = run;
        const Engine::Ref task = queued(fails ? "f" : "s");
        auto started = engine->pump();
        settle();
        ASSERT_EQ(probe(*engine).active, task);
        engine->finish("interrupted", "Codex stopped.");
        settle();
        if (fails)
            run.reject(JSError("late failure"));
        else
            run.resolve(JSValue("late-turn"));
        // Holds for the rejected run too: a late failure is dropped, not passed to the pump's
        // caller.
        EXPECT_EQ(outcome(started), "");
        EXPECT_EQ(text((*task)["status"]), "interrupted");
        // The late id is not stored, and below the Codex client is not left pointing at a turn
        // nobody follows.
        EXPECT_TRUE((*task)["turnId"].isUndefined());
        EXPECT_TRUE(codex->currentTurn.isNull());
        turnCodex->heldRun.reset();
    }
}

TEST_F(EngineTurns, ASignedOutClaudeFailsItsTaskAndIsReported)
{
    useClaude();
    const Engine::Ref task = queued("t");
    EXPECT_EQ(outcome(engine->pump()), "");
    // Only events caused by the failed turn are to be counted.
    events.clear();
    // The failure arrives as a completed turn whose status is "failed", and its message is the
    // engine's own signed-out text.
    claude->eventListener(CoderEvent(
        JSValue("turn/completed"),
        JSObject{{"turn", JSObject{{"status", "failed"},
                                   {"error", JSObject{{"message", Engine::claudeSignedOut()}}}}}}));
    settle();
    EXPECT_EQ(text((*task)["status"]), "failed");
    EXPECT_EQ((*task)["result"].jsString(), Engine::claudeSignedOut());
    ASSERT_TRUE(probe(*engine).claudeStatus.has_value());
    EXPECT_EQ(*probe(*engine).claudeStatus, AgentStatus::signedOut());
    const auto told = std::count_if(events.begin(), events.end(), [](const EngineEvent& event) {
        return event.kind == EngineEvent::Kind::agents;
    });
    // One announcement is enough; a second would repeat the same status.
    EXPECT_EQ(told, 1);
}

TEST(EngineSignedOut, RecognisesCodexSignOutOnlyWhereItIsReported)
{
    const JSString missing("Missing bearer or basic authentication in header");
    // A status code counts as the number 401 one level below `codexErrorInfo`, not directly on it.
    // The known text counts inside `message` or `additionalDetails`, even after a prefix, but not
    // as a bare string. The word "unauthorized" must match in case.
    const std::vector<std::pair<JSValue, bool>> cases{
        {JSObject{{"codexErrorInfo", "unauthorized"}}, true},
        {JSObject{{"codexErrorInfo", JSObject{{"responseStreamFailed", JSObject{{"httpStatusCode", 401}}}}}},
         true},
        {JSObject{{"message", JSString("Request failed: ") + missing}}, true},
        {JSObject{{"additionalDetails", missing}}, true},
        {JSObject{{"codexErrorInfo", JSObject{{"other", JSObject{{"httpStatusCode", "401"}}}}}}, false},
        {JSObject{{"codexErrorInfo", JSObject{{"httpStatusCode", 401}}}}, false},
        {JSObject{{"codexErrorInfo", "Unauthorized"}}, false},
        {JSObject{{"message", 401}}, false},
        {JSValue::null(), false},
        {JSValue(), false},
        {JSValue(missing), false},
    };
    for (const auto& [error, signedOut] : cases)
        EXPECT_EQ(EngineRules::isCodexSignedOut(error), signedOut) << JSON::stringifyUTF8(error);
}
