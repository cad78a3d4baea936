/*
 * Feeds hand-written helper event lines to a model on fake time and checks what it then shows,
 * sends and reports. No helper process takes part: ModelRig passes each line to receiveLine, and
 * the results are read from the model, from the rig's list of sent messages and from its recording
 * sink. Tests of timing move the clock themselves, so delays add up from the line that began them.
 * The first readable state is a baseline for telemetry, so a test that expects a report about
 * tasks or agents sends a further one.
 */
#include "CoreTestSupport.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace Pemblit;
using namespace Pemblit::testing;

namespace {

// `extra` holds further members without a leading comma: task("a", "done",
// R"("outcome":"applied")") ends in "projectId":"p1","outcome":"applied"}. Nothing is escaped, so
// ids and statuses must be plain text. The project id matches the one project that stateLine
// writes.
std::string task(const std::string& id, const std::string& status, const std::string& extra = "")
{
    return R"({"id":")" + id + R"(","title":"T )" + id + R"(","status":")" + status + "\",\"projectId\":\"p1\"" +
           (extra.empty() ? "" : "," + extra) + "}";
}

// No value means the card has no exit entry, because it never began to leave or because its exit
// is over and was dropped. That differs from `gone`, where the entry stays.
std::optional<CardExit::Phase> exitPhase(const ModelRig& rig, const std::string& id)
{
    auto found = rig.model->leavingEdits().find(id);
    if (found == rig.model->leavingEdits().end())
        return std::nullopt;
    return found->second;
}

} // namespace

TEST(AppModelState, ChannelLinesAndBaseline)
{
    ModelRig rig;
    // Not JSON, no type, an unknown type: dropped; the state after them still applies.
    rig.receive("{not json");
    rig.receive(R"({"state":{}})");
    rig.receive(R"({"type":"projectConnected","id":"p1"})");
    // The start-up text still stands, so none of the three lines was taken for a state.
    EXPECT_EQ(rig.model->state().status, "Getting ready…");

    rig.receive(stateLine("[" + task("a", "queued") + "]"));
    EXPECT_EQ(rig.model->state().status, "Ready");
    EXPECT_EQ(rig.sink->count("edit_created"), 0) << "the first state is a baseline";
    rig.receive(stateLine("[" + task("a", "queued") + "," + task("b", "queued") + "]"));
    EXPECT_GT(rig.sink->events.size(), 0u) << "the second state is reported";
}

TEST(AppModelState, UnreadableStateIsShownAndReportedOnce)
{
    ModelRig rig;
    CapturedWarnings log;
    rig.receive(stateLine());
    rig.receive(R"({"type":"state"})");
    // One member of the wrong kind makes the whole state unreadable, so task x never appears.
    // Together with the line before, which has no state at all, this gives two distinct details;
    // the identical line that follows adds no third warning.
    rig.receive(stateLine("[" + task("x", "queued", R"("references":1.5)") + "]"));
    rig.receive(stateLine("[" + task("x", "queued", R"("references":1.5)") + "]"));
    EXPECT_EQ(rig.model->state().tasks.size(), 0u) << "the previous state stays";
    EXPECT_EQ(rig.model->localError(), AppModel::unreadableStateText) << "one plain sentence, not the decoder's words";
    EXPECT_EQ(rig.sink->errors(), std::vector<std::string>{"helper/state_unreadable"}) << "one usage error per run";
    ASSERT_EQ(log.containing("state could not be read").size(), 2u) << "each distinct detail once";
    EXPECT_NE(log.containing("state could not be read")[1].find("task.references"), std::string::npos);

    rig.receive(stateLine());
    EXPECT_EQ(rig.model->localError(), "") << "a readable state clears the notice";
    // This detail was logged and reported before the readable state. Clearing the notice does not
    // reset the once-per-run report.
    rig.receive(R"({"type":"state"})");
    EXPECT_EQ(rig.model->localError(), AppModel::unreadableStateText);
    EXPECT_EQ(rig.sink->errors().size(), 1u) << "shown again, but not reported again";

    // An error already shown is kept; the unreadable state does not replace it.
    rig.receive(stateLine());
    rig.model->setLocalError("Something else went wrong.");
    rig.receive(R"({"type":"state"})");
    EXPECT_EQ(rig.model->localError(), "Something else went wrong.");
    rig.receive(stateLine());
    EXPECT_EQ(rig.model->localError(), "Something else went wrong.") << "a readable state clears only its own notice";
}

TEST(AppModelState, LaunchEventWaitsForModels)
{
    ModelRig rig;
    rig.model->start(); // no settings folder, no helper: start-up still schedules the launch event
    rig.receive(stateLine());
    EXPECT_EQ(rig.sink->count("app_launched"), 0);
    std::string models = R"("models":[{"agent":"codex","id":"m","name":"M","description":"","efforts":[]}])";
    std::string line = stateLine();
    // 11 is the length of "models":[] as stateLine writes it, so exactly the empty list is swapped
    // for one with a model. If that text changes there, find and length must change here too.
    line.replace(line.find(R"("models":[])"), 11, models);
    rig.receive(line);
    // Neither the repeated model list nor the six seconds that follow may add a second launch
    // event.
    rig.receive(line);
    rig.time.advance(6);
    EXPECT_EQ(rig.sink->count("app_launched"), 1);
    // The rig's helper path names no program, so start() leaves this notice. The lines above were
    // still handled because the rig hands them to the model directly.
    EXPECT_EQ(rig.model->localError(), AppModel::helperMissingText);
    EXPECT_TRUE(rig.model->helperStopped());
}

TEST(AppModelState, CardExitTimings)
{
    ModelRig rig;
    auto phase = [&](const std::string& id) { return exitPhase(rig, id); };
    rig.receive(stateLine("[" + task("applied", "editing") + "," + task("done", "editing") + "," +
                          task("nochange", "editing") + "," + task("failed", "editing") + "]"));
    // All four exits begin with this one state, so a single clock serves to compare their delays.
    // The first card is still editing and leaves only because appliedAt appeared.
    rig.receive(stateLine("[" + task("applied", "editing", R"("appliedAt":5)") + "," +
                          task("done", "done", R"("outcome":"applied")") + "," +
                          task("nochange", "done", R"("outcome":"noChange")") + "," + task("failed", "failed") + "]"));
    EXPECT_EQ(phase("applied"), CardExit::Phase::holding);
    EXPECT_EQ(rig.model->petTitle(*rig.model->state().findTask("done")), "T done");
    // The steps add up to 0.01, 0.51, 0.91, 1.11 and 1.41 s since the exits began. The applied
    // card is therefore seen on both sides of its 0.8 s delay, at 0.51 and 0.91, and the unchanged
    // one on both sides of 1.0 s, at 0.91 and 1.11.
    rig.time.advance(0.01);
    EXPECT_EQ(phase("done"), CardExit::Phase::fading) << "a completed edit leaves at once";
    EXPECT_EQ(phase("nochange"), CardExit::Phase::holding);
    rig.time.advance(0.5);
    EXPECT_FALSE(phase("done"));
    EXPECT_EQ(phase("applied"), CardExit::Phase::holding);
    rig.time.advance(0.4);
    EXPECT_EQ(phase("applied"), CardExit::Phase::fading) << "applied while running: after 0.8 s";
    EXPECT_EQ(phase("nochange"), CardExit::Phase::holding);
    rig.time.advance(0.2);
    EXPECT_EQ(phase("nochange"), CardExit::Phase::fading) << "no change: after 1.0 s";
    EXPECT_EQ(phase("failed"), CardExit::Phase::fading);
    rig.time.advance(0.3);
    // The entry and its title outlive the fade because the task is still in the state as editing.
    // The failed card has ended, so its entry is removed instead.
    EXPECT_EQ(phase("applied"), CardExit::Phase::gone) << "still editing when the fade ends";
    EXPECT_EQ(rig.model->leavingTitles().count("applied"), 1u);
    EXPECT_FALSE(phase("failed"));

    // Later states do not restart the exit of the applied card.
    rig.receive(stateLine("[" + task("applied", "editing", R"("appliedAt":5)") + "]"));
    rig.time.advance(2);
    EXPECT_EQ(phase("applied"), CardExit::Phase::gone);
    rig.receive(stateLine("[" + task("applied", "done") + "]"));
    EXPECT_FALSE(phase("applied")) << "a gone card whose edit completed is dropped";
}

TEST(AppModelState, AgentsSetupAndSuggestions)
{
    ModelRig rig;
    rig.receive(R"({"type":"agents"})");
    EXPECT_TRUE(rig.sent.empty()) << "no readiness known: no suggestions asked";
    // Readiness alone is enough to ask for suggestions, while setup also needs the active project
    // that the first state brings.
    rig.receive(R"({"type":"agents","agents":{"codex":{"status":"signed_out"},"claude":{"status":"ready"}}})");
    EXPECT_FALSE(rig.model->setup()) << "no active project yet";
    EXPECT_EQ(rig.sentTypes(), std::vector<std::string>{"suggestProjects"});
    rig.receive(stateLine()); // baseline: no report even though codex is signed out
    EXPECT_TRUE(rig.sink->errors().empty());
    ASSERT_TRUE(rig.model->setup());
    EXPECT_EQ(rig.model->setup()->alternative, "claude");
    // The first state after the baseline reports the signed-out agent; the second finds the same
    // condition and must stay silent.
    rig.receive(stateLine());
    rig.receive(stateLine());
    EXPECT_EQ(rig.sink->errors(), std::vector<std::string>{"agent/codex_signed_out"});

    // The entry has no status, and the map is rejected as a whole, so the earlier readiness
    // remains.
    rig.receive(R"({"type":"agents","agents":{"codex":{"code":"x"}}})");
    EXPECT_EQ(rig.model->agents().at("codex").status, "signed_out") << "an undecodable map changes nothing";
    rig.receive(R"({"type":"suggestions","projects":["/work/site","/work/other"]})");
    // /work/site is already a project and is filtered out, which leaves one of the two.
    ASSERT_EQ(rig.model->suggestedProjects().size(), 1u);
    EXPECT_EQ(rig.model->suggestedProjects()[0].path, "/work/other");
    // A single element that is not a string empties the whole list; "/a" is not kept.
    rig.receive(R"({"type":"suggestions","projects":["/a",3]})");
    EXPECT_TRUE(rig.model->suggestions().empty());

    rig.sent.clear();
    std::string moved = stateLine();
    // The search text runs on to "name" so that it can match only the project entry; the config
    // holds the same cwd, followed by another member.
    const std::string folder = R"("cwd":"/work/site","name")";
    moved.replace(moved.find(folder), folder.size(), R"("cwd":"/work/new","name")");
    rig.receive(moved);
    EXPECT_EQ(rig.sentTypes(), std::vector<std::string>{"suggestProjects"}) << "project folders changed";
}

TEST(AppModelState, LocalErrorIsReportedOncePerChange)
{
    ModelRig rig;
    rig.model->setLocalError(AppModel::noProjectText);
    // The same text again is no change, and neither clearing it nor the stopped text adds a usage
    // error here, so one entry is left.
    rig.model->setLocalError(AppModel::noProjectText);
    rig.model->setLocalError("");
    rig.model->setLocalError(AppModel::stoppedText);
    EXPECT_EQ(rig.sink->errors(), std::vector<std::string>{"voice/no_project"});
}

TEST(AppModelState, PetVisibility)
{
    // Declared before the rig so that the settings folder outlives the model that uses it.
    pemblit::testsupport::TemporaryFolder folder;
    ModelRig rig({"Pemblit"}, folder.path());
    rig.model->setPetOnlyDuringTalk(false);
    EXPECT_TRUE(rig.model->petVisibility().showsPanel());
    rig.model->setPetOnlyDuringTalk(true);
    EXPECT_FALSE(rig.model->petVisibility().showsPanel());
    // With the pet limited to talking, an error still brings the panel up.
    rig.model->setLocalError("Something went wrong.");
    EXPECT_TRUE(rig.model->petVisibility().showsPanel());
    rig.model->setLocalError("");
    rig.receive(stateLine("[" + task("q", "queued") + "]"));
    EXPECT_TRUE(rig.model->petVisibility().hasCards);
    EXPECT_TRUE(rig.model->busy());
}

TEST(AppModelState, EndedTurnsMoveCardsThatAreAlreadyLeaving)
{
    ModelRig rig;
    auto phase = [&](const std::string& id) { return exitPhase(rig, id); };
    const std::string applied = R"("appliedAt":5)";
    rig.receive(stateLine("[" + task("a", "editing") + "," + task("b", "editing") + "," + task("c", "editing") + "]"));
    rig.receive(stateLine("[" + task("a", "editing", applied) + "," + task("b", "editing", applied) + "," +
                          task("c", "editing", applied) + "]"));
    ASSERT_EQ(phase("a"), CardExit::Phase::holding);
    ASSERT_EQ(phase("b"), CardExit::Phase::holding);

    // Holding: a completed edit fades at once; a failed one waits for its own delay.
    rig.time.advance(0.1);
    // No time passes between this line and the two checks, so the fade of card a comes from the
    // state itself and not from a timer.
    rig.receive(stateLine("[" + task("a", "done", R"("outcome":"applied")") + "," + task("b", "failed") + "," +
                          task("c", "editing", applied) + "]"));
    EXPECT_EQ(phase("a"), CardExit::Phase::fading);
    EXPECT_EQ(phase("b"), CardExit::Phase::holding);
    // The clock now stands at 0.85 s. Had the failure restarted the 0.8 s delay at 0.1 s, card b
    // would hold until 0.9 s and this check would fail.
    rig.time.advance(0.75);
    EXPECT_EQ(phase("b"), CardExit::Phase::fading) << "0.8 s after the edit was applied";

    // Gone (still editing when its fade ended): a turn that ends without a change leaves again.
    rig.time.advance(0.35);
    ASSERT_EQ(phase("c"), CardExit::Phase::gone);
    // The exit starts over from holding, with the delay counted from this line: still holding at
    // 0.95 s, fading at 1.05 s.
    rig.receive(stateLine("[" + task("c", "done", R"("outcome":"noChange")") + "]"));
    EXPECT_EQ(phase("c"), CardExit::Phase::holding);
    rig.time.advance(0.95);
    EXPECT_EQ(phase("c"), CardExit::Phase::holding);
    rig.time.advance(0.1);
    EXPECT_EQ(phase("c"), CardExit::Phase::fading) << "1.0 s after the turn ended";
}

TEST(AppModelState, BecomingActiveChecksAnAgentThatIsNotReadyOnce)
{
    ModelRig rig;
    rig.receive(stateLine());
    rig.receive(R"({"type":"agents","agents":{"codex":{"status":"signed_out"}}})");
    // Drops what the two lines above made the model send, so that only the effect of becoming
    // active is compared.
    rig.sent.clear();
    rig.model->becameActive();
    rig.model->becameActive(); // the first check is still out
    EXPECT_EQ(rig.sentTypes(), std::vector<std::string>{"checkAgents"});
    // This answer ends the outstanding check and also makes the agent ready.
    rig.receive(R"({"type":"agents","agents":{"codex":{"status":"ready"}}})");
    rig.sent.clear();
    rig.model->becameActive();
    EXPECT_TRUE(rig.sent.empty()) << "a ready agent needs no check, and there are projects";

    // Without projects, becoming active asks for suggestions.
    std::string none = stateLine();
    // 44 is the length of the project entry, so the list becomes [] and the rest of the line stays
    // as it was.
    none.replace(none.find(R"({"id":"p1","cwd":"/work/site","name":"site"})"), 44, "");
    rig.receive(none);
    // The changed project folders can themselves trigger a request for suggestions, so the list is
    // emptied before the call under test.
    rig.sent.clear();
    rig.model->becameActive();
    EXPECT_EQ(rig.sentTypes(), std::vector<std::string>{"suggestProjects"});
}
