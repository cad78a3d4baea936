/*
 * Drives the engine's queue against fake agents, with the test playing both the user and the
 * agent. A test adds tasks to a folder project, calls pump() and checks which task became active
 * and what the agent was handed. It then plays the agent's side through the listeners the engine
 * installed, so that output, errors, the end of a turn and a lost connection reach the engine as
 * calls. One task is active at a time, so a second turn starts after the first has ended. Work
 * that finishes asynchronously is given settle() before its results are checked.
 */
#include "EngineTestSupport.h"

#include "PemblitCore/Prompts/Queue.h"

using namespace pemblit;
using namespace pemblit::testing;

// Gives each test an engine with one folder project. The tests reach the engine's inner state,
// such as active, connected and spare, through probe().
class EnginePump : public EngineFixture {
protected:
    Engine::Ref site;
    void SetUp() override
    {
        make();
        site = addFolderProject("site");
        // Lets the work begun by make() and the new project finish, so that tests can rely on
        // Codex being connected from their first line.
        settle();
    }
    // Passes a notification straight to the engine's listener. Changes to the log or the error
    // text can be checked right after the call, while the end of a turn needs settle() first.
    void notify(const char* method, JSObject params)
    {
        codex->eventListener(CoderEvent(JSValue(method), JSValue(std::move(params))));
    }
};

TEST_F(EnginePump, TakesOneQueuedTaskAtATimeInListOrder)
{
    Engine& engine = *this->engine;
    ASSERT_TRUE(probe(engine).connected);
    // Statuses are compared exactly. "Queued" with a capital is not "queued", so this task is
    // passed over although it stands first in the list.
    Engine::Ref odd = addTask("odd", (*site)["id"], "Queued");
    Engine::Ref first = addTask("first", (*site)["id"], "queued");
    Engine::Ref second = addTask("second", (*site)["id"], "queued");
    EXPECT_EQ(outcome(engine.pump()), "");
    EXPECT_EQ(probe(engine).active, first);
    EXPECT_EQ(text((*first)["status"]), "editing");
    EXPECT_EQ(text((*second)["status"]), "queued");
    EXPECT_EQ(text(probe(engine).status), "first");
    EXPECT_EQ(text((*first)["turnId"]), "turn-1");
    EXPECT_EQ(codex->runs.size(), 1u);

    // With a task already active, another pump must start nothing, so the count of runs stays at
    // one.
    EXPECT_EQ(outcome(engine.pump()), "");
    EXPECT_EQ(codex->runs.size(), 1u);

    // No pump() follows this. The end of the first turn itself has to start the second task, which
    // is what brings the runs to two.
    notify("turn/completed", JSObject{{"turn", JSObject{{"status", "completed"}}}});
    settle();
    EXPECT_EQ(text((*first)["status"]), "done");
    EXPECT_EQ(probe(engine).active, second);
    EXPECT_EQ(codex->runs.size(), 2u);
    EXPECT_EQ(text((*odd)["status"]), "Queued");
    // The finished task's thread went back to the agent.
    EXPECT_FALSE(codex->released.empty());
}

TEST_F(EnginePump, WithoutCodexOnlyClaudeProjectsStart)
{
    Engine& engine = *this->engine;
    // Sets the flag directly, so the engine sees Codex as absent without going through what a real
    // disconnect does to tasks, status and voice.
    probe(engine).connected = false;
    // The old turnId is a marker. Starting a task replaces it, as "turn-1" shows in the test
    // above, so finding "old" afterwards proves that the skipped task was left alone.
    Engine::Ref waiting = addTask("codex-task", (*site)["id"], "queued", JSObject{{"turnId", "old"}});
    EXPECT_EQ(outcome(engine.pump()), "");
    EXPECT_FALSE(probe(engine).active);
    EXPECT_EQ(text((*waiting)["turnId"]), "old");

    // The task was queued before this switch and still starts with Claude, while connected stays
    // false. A missing Codex therefore holds back the tasks of Codex projects and not the whole
    // queue.
    engine.setAgent((*site)["id"], JSObject{{"agent", "claude"}, {"model", "x"}});
    EXPECT_EQ(JSON::stringifyUTF8((*site)["agent"]), R"({"agent":"claude","model":"x"})");
    EXPECT_EQ(outcome(engine.pump()), "");
    EXPECT_EQ(probe(engine).active, waiting);
    ASSERT_EQ(claude->runs.size(), 1u);
    EXPECT_TRUE(claude->openOptions.back().has("schema"));
}

TEST_F(EnginePump, ATaskWhoseProjectIsGoneFails)
{
    Engine& engine = *this->engine;
    // No project has this id. The task must fail with a message the user can read instead of
    // staying queued, and pump() itself must still report no error.
    Engine::Ref orphan = addTask("orphan", JSValue("nowhere"), "queued");
    EXPECT_EQ(outcome(engine.pump()), "");
    EXPECT_EQ(text((*orphan)["status"]), "failed");
    // The three escaped bytes are the UTF-8 form of the typographic apostrophe. A hex escape goes
    // on for as long as hex digits follow, so it ends correctly here because "s" is not one.
    EXPECT_EQ(text((*orphan)["result"]), "This edit\xE2\x80\x99s project is no longer in Pemblit.");
    EXPECT_TRUE((*orphan)["agent"].isNull());
    EXPECT_FALSE(probe(engine).active);
}

// A spoken task with a screenshot and a mark; the tests look at what the agents receive.
class EnginePrompt : public EnginePump {
protected:
    // The instruction differs from the source on purpose, so a test can tell which of the two
    // reached the prompt. The quotes inside the source make its escaping visible there.
    Engine::Ref spokenTask(const char* id)
    {
        // Each of the two contexts carries an image, which later gives two pairs of label and file
        // after the prompt.
        const JSValue contexts = JSValue::array(
            {JSObject{{"kind", "screen"}, {"at", 1000}, {"title", "Shop"}, {"imagePath", "/c/screen.jpg"}},
             JSObject{{"kind", "mark"},
                      {"number", 1},
                      {"shape", "strike"},
                      {"nearbyText", JSValue::array({"Buy now"})},
                      {"imagePath", "/c/mark.jpg"}}});
        return addTask(id, (*site)["id"], "queued",
                       JSObject{{"sourceKind", "pushToTalk"},
                                {"source", "make \"Buy now\" red"},
                                {"instruction", "ignored for spoken requests"},
                                {"projectFolder", (*site)["cwd"]},
                                {"contexts", contexts}});
    }
    // Flattens an input into one string that starts with its kind, so a single comparison covers
    // kind and content. Anything that is not text is shown as an image.
    static std::string item(const InputItem& input)
    {
        return (input.kind() == InputItem::Kind::text ? "text: " : "image: ") + input.payload().utf8();
    }
};

TEST_F(EnginePrompt, TheAgentGetsTheAssembledPromptImagesAndSources)
{
    Engine& engine = *this->engine;
    excerpts = {SourceExcerpt{"src/App.tsx", "<button>Buy now</button>", 4, 4, 20}};
    Engine::Ref task = spokenTask("t");
    EXPECT_EQ(outcome(engine.pump()), "");
    ASSERT_EQ(codex->inputs.size(), 1u);
    const std::vector<InputItem>& input = codex->inputs[0];
    // Stops the test here when nothing was sent, since the next line reads the first element.
    ASSERT_FALSE(input.empty());

    const std::string prompt = item(input[0]);
    EXPECT_EQ(prompt, "text: " + text((*task)["prompt"]));
    // Position 0 means that the prompt begins with this text. The request appears as a quoted
    // string with its inner quotes escaped, directly after the opening.
    EXPECT_EQ(prompt.find("text: " + Queue::spokenOpening().utf8() + R"("make \"Buy now\" red")"), 0u)
        << prompt;
    EXPECT_EQ(prompt.find("ignored for spoken requests"), std::string::npos);
    EXPECT_NE(prompt.find(Queue::markIntroduction().utf8()), std::string::npos);
    EXPECT_NE(prompt.find("Mark 1 (reference 1): strike-through"), std::string::npos) << prompt;
    // Excerpt paths are shown inside the project folder.
    EXPECT_NE(prompt.find("--- " + text((*site)["cwd"]) +
                          "/src/App.tsx (lines 4-4 of 20)\n<button>Buy now</button>"),
              std::string::npos)
        << prompt;
    // Compares as many bytes from the end as the closing has, so the sources and their closing
    // must be the last thing in the prompt.
    EXPECT_EQ(prompt.substr(prompt.size() - Queue::sourcesClosing().utf8().size()),
              Queue::sourcesClosing().utf8());

    // After the prompt each image comes as its label, then its file, as the task records them.
    const JSValue images = (*task)["promptImages"];
    ASSERT_TRUE(images.isArray());
    ASSERT_EQ(images.arrayValue()->size(), 2u);
    // One prompt and two images of two items each make 1 + 2 * 2 = 5. In the loop, image 0 is
    // found at items 1 and 2, and image 1 at items 3 and 4.
    ASSERT_EQ(input.size(), 5u);
    for (size_t i = 0; i < 2; ++i) {
        const JSValue image = (*images.arrayValue())[i];
        EXPECT_EQ(item(input[1 + 2 * i]), "text: " + text(image["label"]));
        EXPECT_EQ(item(input[2 + 2 * i]), "image: " + text(image["path"]));
    }
    EXPECT_EQ(text((*images.arrayValue())[0]["path"]), "/c/screen.jpg");
    EXPECT_EQ(text((*images.arrayValue())[1]["path"]), "/c/mark.jpg");
}

TEST_F(EnginePrompt, ClaudeGetsItsClosingNoteOnlyWithSources)
{
    Engine& engine = *this->engine;
    engine.setAgent((*site)["id"], JSObject{{"agent", "claude"}});
    // No excerpts are set yet, so this turn has no sources and its last item must be something
    // other than the note.
    spokenTask("without");
    EXPECT_EQ(outcome(engine.pump()), "");
    ASSERT_EQ(claude->inputs.size(), 1u);
    EXPECT_NE(item(claude->inputs[0].back()), "text: " + Queue::claudeNote().utf8());
    // Ends the active turn by hand, since the next pump would otherwise find the engine busy and
    // leave the typed task waiting.
    EXPECT_EQ(outcome(engine.finish("done", "")), "");

    excerpts = {SourceExcerpt{"a.css", "b { color: red }", 1, 1, 1}};
    Engine::Ref typed = addTask("typed", (*site)["id"], "queued", JSObject{{"instruction", "Make it blue"}});
    EXPECT_EQ(outcome(engine.pump()), "");
    ASSERT_EQ(claude->inputs.size(), 2u);
    const std::vector<InputItem>& input = claude->inputs[1];
    // A typed task without contexts has no images, so just the prompt and the note are left. Its
    // prompt also opens differently from a spoken one and uses the instruction.
    ASSERT_EQ(input.size(), 2u);
    EXPECT_EQ(item(input[0]).find("text: Make this edit in the selected local project.\nMake it blue\n"), 0u);
    EXPECT_EQ(item(input[1]), "text: " + Queue::claudeNote().utf8());
    EXPECT_EQ(JSON::stringifyUTF8((*typed)["promptImages"]), "[]");
}

TEST_F(EnginePump, SpareConversationServesTheNextPushToTalkTask)
{
    Engine& engine = *this->engine;
    // Connecting readied a spare for the active project.
    settle();
    ASSERT_TRUE(probe(engine).spare);
    // Compared as a difference, because the spare itself was already opened before this point.
    const size_t opened = codex->opened.size();
    Engine::Ref spoken = addTask("spoken", (*site)["id"], "queued", JSObject{{"sourceKind", "pushToTalk"}});
    EXPECT_EQ(outcome(engine.pump()), "");
    EXPECT_EQ(probe(engine).active, spoken);
    // Taken, then replaced by a new spare once the turn started.
    EXPECT_EQ(codex->opened.size(), opened + 1);
    EXPECT_TRUE(probe(engine).spare);

    notify("turn/completed", JSObject{{"turn", JSObject{{"status", "completed"}}}});
    settle();
    Engine::Ref typed = addTask("typed", (*site)["id"], "queued");
    // Counted afresh, as the replacement spare has raised the number. The typed task also adds one
    // opening and leaves a spare standing.
    const size_t before = codex->opened.size();
    EXPECT_EQ(outcome(engine.pump()), "");
    EXPECT_EQ(codex->opened.size(), before + 1);
    EXPECT_TRUE(probe(engine).spare);
}

// Follows one task through a whole turn. The blocks build on each other: the log, files and result
// gathered early are checked again after the turn ends.
TEST_F(EnginePump, NotificationsUpdateTheActiveTask)
{
    Engine& engine = *this->engine;
    Engine::Ref task = addTask("t", (*site)["id"], "queued",
                               JSObject{{"sourceKind", "pushToTalk"},
                                        {"projectFolder", (*site)["cwd"]},
                                        {"latency", JSObject()}});
    outcome(engine.pump());
    const JSValue thread = probe(engine).activeThread;
    ASSERT_TRUE(thread.truthy());

    // Output that names another thread is dropped, and the log is not even created.
    notify("item/agentMessage/delta", JSObject{{"threadId", "other"}, {"delta", "ignored"}});
    EXPECT_TRUE((*task)["log"].isUndefined());
    // An empty thread id is accepted as belonging to the active task. The two deltas hold 15000 +
    // 10000 = 25000 characters, but the log is held to 20000. Without the first delta it would be
    // just 10000 long and start with "b".
    notify("item/agentMessage/delta", JSObject{{"threadId", ""}, {"delta", JSString(std::string(15000, 'a'))}});
    notify("item/agentMessage/delta", JSObject{{"threadId", thread}, {"delta", JSString(std::string(10000, 'b'))}});
    EXPECT_EQ((*task)["log"].jsString().length(), 20000u);
    EXPECT_EQ((*task)["log"].jsString()[0], u'a');

    notify("turn/started", JSObject{{"turn", JSObject{{"id", "T1"}}}});
    EXPECT_EQ(text(codex->currentTurn), "T1");
    EXPECT_TRUE((*task)["latency"]["turnStartedAt"].isNumber());

    const std::string folder = text((*site)["cwd"]);
    // Of these changes one name is left. b.css has an empty diff and does not count, and a.css is
    // listed once although it is reported twice. Paths come with the project folder in front and
    // are recorded without it.
    notify("item/completed",
           JSObject{{"item", JSObject{{"type", "fileChange"},
                                      {"changes", JSValue::array({JSObject{{"path", JSString(folder + "/a.css")}, {"diff", "+x"}},
                                                                  JSObject{{"path", JSString(folder + "/b.css")}, {"diff", ""}},
                                                                  JSObject{{"path", JSString(folder + "/a.css")}}})}}}});
    // A change that failed adds nothing to the agent's files.
    notify("item/completed",
           JSObject{{"item", JSObject{{"type", "fileChange"}, {"status", "failed"},
                                      {"changes", JSValue::array({JSObject{{"path", "/c"}}})}}}});
    EXPECT_EQ(JSON::stringifyUTF8((*task)["agentFiles"]), R"(["a.css"])");
    EXPECT_TRUE((*task)["appliedAt"].isNumber());

    // The title is trimmed before it is cut to 100 characters. The other way round, the cut would
    // keep the three leading spaces and leave 97 letters.
    const std::string title = "   " + std::string(150, 't') + "  ";
    // The message text is itself JSON, and its outcome, summary and title end up in the task's
    // outcome, result and resultTitle.
    notify("item/completed",
           JSObject{{"item", JSObject{{"type", "agentMessage"},
                                      {"text", JSString(R"({"outcome":"applied","summary":"Made it red","title":")" +
                                                        title + "\"}")}}}});
    EXPECT_EQ(text((*task)["outcome"]), "applied");
    EXPECT_EQ(text((*task)["result"]), "Made it red");
    EXPECT_EQ(text((*task)["resultTitle"]), std::string(100, 't'));

    // An interrupted turn keeps the summary it already had and adds a warning on a second line,
    // because files may have been left half edited.
    notify("turn/completed", JSObject{{"turn", JSObject{{"status", "interrupted"}}}});
    settle();
    EXPECT_EQ(text((*task)["status"]), "interrupted");
    EXPECT_EQ(text((*task)["result"]), "Made it red\nPartial edits may remain.");
    EXPECT_EQ(JSON::stringifyUTF8((*task)["changedFiles"]), R"(["a.css"])");
    EXPECT_TRUE(codex->currentTurn.isNull());
    EXPECT_EQ(text(probe(engine).status), "Ready when you are");

    // After finishing nothing reaches the old task.
    notify("item/agentMessage/delta", JSObject{{"delta", "late"}});
    EXPECT_EQ((*task)["log"].jsString().length(), 20000u);
}

TEST_F(EnginePump, SignedOutCodexFailsTheTaskAndMarksCodex)
{
    Engine& engine = *this->engine;
    Engine::Ref task = addTask("t", (*site)["id"], "queued");
    outcome(engine.pump());
    // Leaves just the events caused by the error below for the search that follows.
    events.clear();
    // This error ends the task by itself, with no turn/completed after it.
    notify("error", JSObject{{"error", JSObject{{"codexErrorInfo", "unauthorized"}}}});
    settle();
    EXPECT_EQ(text((*task)["status"]), "failed");
    EXPECT_EQ((*task)["result"].jsString(), Engine::codexSignedOut());
    EXPECT_EQ(engine.error(), Engine::codexSignedOut());
    // Overwritten by each agents event, so the last one decides. That makes the test check the
    // state Codex is left in.
    bool told = false;
    for (const EngineEvent& event : events)
        if (event.kind == EngineEvent::Kind::agents)
            told = JSON::stringifyUTF8(event.object["codex"]) == R"({"status":"signed_out"})";
    EXPECT_TRUE(told);

    // The sign-out does not block the queue: the next Codex task is started all the same.
    Engine::Ref next = addTask("n", (*site)["id"], "queued");
    outcome(engine.pump());
    // An ordinary error is shown to the user but leaves the turn running, unlike the sign-out
    // above.
    notify("error", JSObject{{"error", JSObject{{"message", "Rate limited"}}}});
    EXPECT_EQ(engine.error().utf8(), "Rate limited");
    EXPECT_EQ(text((*next)["status"]), "editing");
    // Without an error object there is no message to show, so a general text takes its place.
    notify("error", JSObject{{"error", JSValue::null()}});
    EXPECT_EQ(engine.error().utf8(), "Coding error");
}

TEST_F(EnginePump, LosingCodexInterruptsItsTask)
{
    Engine& engine = *this->engine;
    Engine::Ref task = addTask("t", (*site)["id"], "queued");
    outcome(engine.pump());
    // The reason given here becomes both the task's result and the engine's status text.
    codex->disconnectedListener("Coding session stopped");
    settle();
    EXPECT_FALSE(probe(engine).connected);
    EXPECT_EQ(text((*task)["status"]), "interrupted");
    EXPECT_EQ(text((*task)["result"]), "Coding session stopped");
    EXPECT_EQ(text(probe(engine).status), "Coding session stopped");
    EXPECT_EQ(voice->stops, 1);

    // The task has already been ended by the disconnect, so finishing once more must pass without
    // an error.
    EXPECT_EQ(outcome(engine.finish("done", "")), "");
}

TEST_F(EnginePump, ATurnThatStopsAnsweringFailsRestartsCodexAndTheQueueGoesOn)
{
    Engine& engine = *this->engine;
    Engine::Ref stuck = addTask("stuck", (*site)["id"], "queued");
    Engine::Ref next = addTask("next", (*site)["id"], "queued");
    outcome(engine.pump());
    ASSERT_EQ(probe(engine).active, stuck);
    const int starts = codex->starts;

    // Progress keeps it going; errors the agent retries on its own do not count as progress.
    advanceBy(Engine::stallLimit - 1000);
    // This output restarts the wait. The next advance ends 2 * stallLimit - 2000 after the start,
    // yet 1000 short of the limit counted from here, so the task is still editing.
    notify("item/agentMessage/delta", JSObject{{"delta", "working"}});
    advanceBy(Engine::stallLimit - 1000);
    EXPECT_EQ(text((*stuck)["status"]), "editing");
    notify("error", JSObject{{"error", JSObject{{"message", "Reconnecting… 1/5"}}}, {"willRetry", true}});
    // Completes exactly stallLimit since the last output. Had the retry error counted as progress,
    // stallLimit - 1000 would still be left and the task would not fail.
    advanceBy(1000);
    settle();
    EXPECT_EQ(text((*stuck)["status"]), "failed");
    EXPECT_EQ((*stuck)["result"].jsString(), Engine::stalledText());
    // The engine has closed the client itself at this point. The test then reports the disconnect
    // by hand, which leads to the restart.
    EXPECT_TRUE(codex->closed);

    // Codex goes and is started again; the next task then runs.
    codex->disconnectedListener("Coding session stopped");
    settle();
    EXPECT_EQ(codex->starts, starts + 1);
    // The test does not call pump() again, so the restart has to set the queue going.
    EXPECT_EQ(probe(engine).active, next);
    EXPECT_EQ(text((*next)["status"]), "editing");
}
