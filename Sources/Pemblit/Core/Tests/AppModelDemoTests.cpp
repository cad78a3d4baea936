/*
 * Runs the application model in demo mode, where the tasks are canned and the command line sets
 * when they change. The rig's clock is advanced by hand in seconds, while the model's own times
 * are in milliseconds, so "--demo-review 3" shows up as 3000. The rig also collects messages for
 * the helper, which lets tests assert that the demo sends none.
 */
#include "CoreTestSupport.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace Pemblit;
using namespace Pemblit::testing;

namespace {

// Gives "absent" for an unknown id, so a removed task can be compared like any status.
std::string statusOf(const AppModel& model, const std::string& id)
{
    const PetTask* t = model.state().findTask(id);
    return t ? t->status : "absent";
}

} // namespace

TEST(AppModelDemo, CannedState)
{
    // One timed option has a value that is not a number and the other ends the line with no value
    // at all.
    ModelRig rig({"Pemblit", "--demo", "--demo-review", "x", "--demo-finish"});
    rig.model->start();
    const PetState& s = rig.model->state();
    ASSERT_EQ(s.tasks.size(), 4u) << "a timed option without a number is ignored";
    EXPECT_EQ(statusOf(*rig.model, "demo1"), "editing");
    EXPECT_EQ(statusOf(*rig.model, "demo3"), "done");
    EXPECT_EQ(s.tasks[2].fileChanges().size(), 2u);
    EXPECT_EQ(rig.model->petTranscript(), "…and give these cards a little more breathing room.");
    EXPECT_EQ(s.label(s.choice(*s.activeProject())), "Claude Opus 5.5 Max");
    EXPECT_EQ(rig.model->level(), 0.55);
    EXPECT_TRUE(rig.model->gate().isOpen);
    rig.time.advance(30);
    EXPECT_EQ(statusOf(*rig.model, "demo1"), "editing") << "nothing is timed";
    EXPECT_TRUE(rig.sent.empty());

    // Leaving the demo drops its tasks and transcript but keeps both projects.
    rig.model->clearDemo();
    EXPECT_TRUE(rig.model->state().tasks.empty());
    EXPECT_EQ(rig.model->state().projects.size(), 2u);
    EXPECT_FALSE(rig.model->petTranscript());
}

TEST(AppModelDemo, TimedOptionsNeedDemo)
{
    // The value 3 is valid here; it is the missing "--demo" that makes the option count as not
    // given.
    ModelRig rig({"Pemblit", "--demo-review", "3"});
    EXPECT_FALSE(rig.model->demoSeconds("--demo-review"));
}

// The cards are due one after the other: review1 at 3 s, review2 at 4 s. A pause has to store the
// time left, because the clock runs on while the card is held.
TEST(AppModelDemo, ReviewCardsAreSentOnTime)
{
    ModelRig rig({"Pemblit", "--demo", "--demo-review", "3"});
    rig.model->start();
    EXPECT_EQ(statusOf(*rig.model, "review1"), "pending");
    EXPECT_EQ(rig.model->state().reviewDelay, 3000);
    rig.time.advance(2.9);
    EXPECT_EQ(statusOf(*rig.model, "review1"), "pending");
    // Now at 3.25 s, past the first card's time but before the second's.
    rig.time.advance(0.35);
    EXPECT_EQ(statusOf(*rig.model, "review1"), "queued");
    EXPECT_EQ(statusOf(*rig.model, "review2"), "pending");
    EXPECT_FALSE(rig.model->state().findTask("review1")->review);

    rig.model->hoverPending(PendingHover{"review2", true}, true);
    EXPECT_TRUE(rig.model->state().findTask("review2")->paused);
    rig.time.advance(5);
    EXPECT_EQ(statusOf(*rig.model, "review2"), "pending") << "a paused card is never sent by the ticker";
    // The pause began at 3.25 s with the card due at 4 s, so 750 ms were left. The 5 s spent
    // paused do not count against them.
    double before = rig.time.now;
    rig.model->hoverPending(PendingHover{"review2", true}, false);
    const PetTask* resumed = rig.model->state().findTask("review2");
    EXPECT_EQ(resumed->sendsAt, before + 750) << "resumed with the time that was left";
    rig.time.advance(1);
    EXPECT_EQ(statusOf(*rig.model, "review2"), "queued");
}

// Two timers run from the same start: listening goes live at 2 s, and demo1 is applied at 5 s and
// done by 7.1 s. The second task waits until the first is done, not merely applied.
TEST(AppModelDemo, FinishAndConnecting)
{
    ModelRig rig({"Pemblit", "--demo", "--demo-finish", "5", "--demo-connecting", "2"});
    rig.model->start();
    EXPECT_EQ(rig.model->listeningState(), ListeningState::connecting);
    EXPECT_EQ(rig.model->state().partial, "");
    rig.time.advance(2);
    EXPECT_EQ(rig.model->listeningState(), ListeningState::live);
    EXPECT_EQ(rig.model->state().partial, "…and give these cards a little more breathing room.");
    // The clock reaches 4.9 s here and 5.1 s after the next step, one on each side of the 5 s
    // mark.
    rig.time.advance(2.9);
    EXPECT_FALSE(rig.model->state().findTask("demo1")->appliedAt);
    rig.time.advance(0.2);
    EXPECT_TRUE(rig.model->state().findTask("demo1")->appliedAt);
    EXPECT_EQ(statusOf(*rig.model, "demo2"), "queued");
    rig.time.advance(2);
    EXPECT_EQ(statusOf(*rig.model, "demo1"), "done");
    EXPECT_EQ(statusOf(*rig.model, "demo2"), "editing");
}

TEST(AppModelDemo, PauseCancelAndUndo)
{
    ModelRig rig({"Pemblit", "--demo", "--demo-review", "10"});
    rig.model->start();
    rig.model->pausePending("review1", true);
    rig.model->pausePending("review1", true);
    EXPECT_EQ(rig.model->state().findTask("review1")->sendsIn, 10000) << "a second pause changes nothing";
    rig.model->pausePending("demo2", true);
    EXPECT_FALSE(rig.model->state().findTask("demo2")->paused) << "only pending tasks pause";

    // This cancel happens at 0 s and the next at 2 s. At 4.5 s the first one's timer has had its
    // turn, while the second is only 2.5 s old.
    rig.model->cancelPending("review2");
    EXPECT_EQ(statusOf(*rig.model, "review2"), "absent");
    rig.time.advance(2);
    rig.model->cancelPending("review1");
    rig.time.advance(2.5);
    ASSERT_TRUE(rig.model->state().canceled) << "the first timer does not clear the second cancel";
    EXPECT_EQ(rig.model->state().canceled->id, "review1");

    rig.model->undoCancel();
    EXPECT_FALSE(rig.model->state().canceled);
    const std::vector<PetTask>& tasks = rig.model->state().tasks;
    // Four canned tasks and two review cards make six; review2 stays cancelled and review1 is
    // back, which leaves five.
    ASSERT_EQ(tasks.size(), 5u);
    EXPECT_EQ(tasks.back().id, "review1") << "created at 100, after the undated tasks' place";
    // The restored card gets the full 10 s from now on, the same amount its pause had stored.
    EXPECT_EQ(tasks.back().sendsAt, rig.time.now + 10000);
    rig.time.advance(5);
    EXPECT_FALSE(rig.model->state().canceled);
    EXPECT_EQ(rig.sink->count("edit_review_resolved"), 1);
}

TEST(AppModelDemo, SettersSaveNothing)
{
    // A real, writable folder, so that a save would leave a visible file name instead of failing
    // unnoticed.
    pemblit::testsupport::TemporaryFolder folder;
    ModelRig rig({"Pemblit", "--demo"}, folder.path());
    rig.model->start();
    rig.model->setReviewEdits(false);
    rig.model->setPetOnlyDuringTalk(false);
    rig.model->setAgent(AgentChoice{"codex", "gpt-6-luna", std::nullopt, std::nullopt}, rig.model->state().projects[0]);
    rig.model->selectProject(rig.model->state().projects[1]);
    EXPECT_TRUE(folder.names().empty());
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.model->state().projects[0].agent->model, "gpt-6-luna");
    EXPECT_EQ(rig.model->state().activeProjectId, "docs");
    EXPECT_FALSE(rig.model->reviewEdits());
}
