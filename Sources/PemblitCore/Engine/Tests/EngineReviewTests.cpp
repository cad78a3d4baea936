/*
 * Tests the time between submitting a task and sending it, when the user can pause, resume,
 * approve, cancel or restore it. A task starts as "pending" with a countdown of 3000 ms, and the
 * tests move the clock, which begins at 1000, with advanceBy(). A running countdown is held in
 * sendsAt as a deadline, a paused one in sendsIn as the time left. Cancelling keeps the task for
 * another 4000 ms, after which it is dropped with its captures. Events for marks show whether each
 * request was committed, withdrawn or held again.
 */
#include "EngineRoadFakes.h"

using namespace pemblit;
using namespace pemblit::testing;

class EngineReview : public RoadFixture {
protected:
    // A task held for review the way a submission leaves it, with marks of two requests.
    Engine::Ref pending(const char* id, JSObject extra = {})
    {
        // Request r1 has two marks and r2 has one, so the tests can see that events go out per
        // request and not per mark. Fields in extra replace these defaults.
        JSObject fields{
            {"createdAt", loop.now()},
            {"latency", JSObject()},
            {"contexts", JSValue::array({mark("r1", 1), mark("r1", 2), screen("s"), mark("r2", 1)})}};
        Engine::Ref task = addTask(id, (*site)["id"], "pending", fields.merging(extra));
        // Adding the task does not start its countdown, so that is done here, before the state is
        // published.
        probe(*engine).countDown(task, probe(*engine).reviewDelay);
        engine->publish(false);
        return task;
    }
};

TEST_F(EngineReview, CountdownSendsTheTaskAfterTheDelayAndCommitsEachRequestOnce)
{
    Engine::Ref task = pending("t");
    EXPECT_EQ((*task)["sendsAt"].toNumber(), 4000);
    // The deadline is 1000 + 3000 = 4000. This stops at 3999, the last moment at which the task
    // must still be pending and its marks uncommitted.
    advanceBy(2999);
    EXPECT_EQ(text((*task)["status"]), "pending");
    EXPECT_TRUE(markEvents().empty());
    advanceBy(1);
    // Sent, and taken by the idle pump at once.
    EXPECT_EQ(text((*task)["status"]), "editing");
    EXPECT_EQ(markEvents(), (std::vector<std::string>{"r1+", "r2+"}));
    EXPECT_EQ((*task)["latency"]["approvedAt"].toNumber(), 4000);
    EXPECT_TRUE((*task)["sendsAt"].isUndefined());
    EXPECT_TRUE(probe(*engine).countdowns.empty());
}

TEST_F(EngineReview, PauseKeepsTheRemainderAndResumeRunsForExactlyThat)
{
    Engine::Ref task = pending("t");
    advanceBy(1200);
    engine->pauseTask(JSValue("t"));
    EXPECT_TRUE((*task)["sendsAt"].isUndefined());
    // 1200 of the 3000 ms have passed, which leaves 1800. The deadline is removed at the same
    // time, so a paused task holds no sendsAt.
    EXPECT_EQ((*task)["sendsIn"].toNumber(), 1800);
    const JSValue shown = states().back()["tasks"];
    EXPECT_EQ(shown.arrayValue()->elements().front()["paused"], JSValue(true));

    advanceBy(500);
    // A second pause must leave the remainder as it is, although 500 ms have passed since the
    // first.
    engine->pauseTask(JSValue("t"));
    EXPECT_EQ((*task)["sendsIn"].toNumber(), 1800);

    // Far longer than the whole delay, which shows that the timer no longer runs during a pause.
    advanceBy(10000);
    EXPECT_EQ(text((*task)["status"]), "pending");
    engine->resumeTask(JSValue("t"));
    EXPECT_EQ((*task)["sendsAt"].toNumber(), loop.now() + 1800);
    EXPECT_TRUE((*task)["paused"].isUndefined());
    EXPECT_TRUE((*task)["sendsIn"].isUndefined());
    advanceBy(1799);
    EXPECT_EQ(text((*task)["status"]), "pending");
    advanceBy(1);
    EXPECT_EQ(text((*task)["status"]), "editing");
}

TEST_F(EngineReview, ResumeWithoutPauseAndPauseAfterTheDeadlineChangeNothing)
{
    Engine::Ref task = pending("t");
    advanceBy(1000);
    // An unchanged number of published states shows that a call without effect does not publish
    // either.
    const size_t published = states().size();
    engine->resumeTask(JSValue("t"));
    EXPECT_EQ((*task)["sendsAt"].toNumber(), 4000);
    EXPECT_EQ(states().size(), published);

    // The deadline has passed but its timer has not run yet.
    task->set("sendsAt", loop.now());
    // With the deadline equal to the present time nothing is left to pause, so the task must go on
    // to be sent.
    engine->pauseTask(JSValue("t"));
    EXPECT_TRUE((*task)["paused"].isUndefined());
    EXPECT_EQ(states().size(), published);
    // The clock started at 1000, so the earlier 1000 and these 2000 reach 4000, when the
    // countdown's timer is due.
    advanceBy(2000);
    EXPECT_EQ(text((*task)["status"]), "editing");
}

TEST_F(EngineReview, ApprovingSendsAPausedTaskAndIgnoresEverythingElse)
{
    // Stands ahead of the reviewed task and takes the agent, so the approved one can be seen as
    // "queued" instead of going straight to "editing".
    Engine::Ref busy = addTask("busy", (*site)["id"], "queued");
    Engine::Ref task = pending("t");
    advanceBy(100);
    engine->pauseTask(JSValue("t"));
    engine->approveTask(JSValue("t"));
    EXPECT_EQ(text((*task)["status"]), "queued");
    EXPECT_TRUE((*task)["paused"].isUndefined());
    EXPECT_TRUE((*task)["sendsIn"].isUndefined());
    EXPECT_EQ(markEvents(), (std::vector<std::string>{"r1+", "r2+"}));

    events.clear();
    // In turn a task already queued, one that is running, an unknown id, and an object that merely
    // contains the right id. None of them may cause an event.
    for (const JSValue& id : {JSValue("t"), JSValue("busy"), JSValue("gone"), JSValue(JSObject{{"id", "t"}})})
        engine->approveTask(id);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(text((*busy)["status"]), "editing");
}

TEST_F(EngineReview, CancelOpensTheUndoWindowAndRestoreBringsTheTaskBackInOrder)
{
    Engine::Ref before = pending("before");
    advanceBy(10);
    // The neighbours are paused so that they are not sent while the clock runs on.
    engine->pauseTask(JSValue("before"));
    Engine::Ref task = pending("t");
    ASSERT_TRUE(probe(*engine).connected);
    probe(*engine).prepare(task);
    settle();
    ASSERT_TRUE(probe(*engine).prepared.has(JSValue("t")));
    const auto record = *probe(*engine).prepared.get(JSValue("t"));
    ASSERT_TRUE(record->conversation && record->conversation->value.settled());
    // Remembered now, because cancelling removes the record that holds the conversation.
    const JSValue early = record->conversation->value.settled()->value();
    advanceBy(10);
    Engine::Ref after = pending("after");
    engine->pauseTask(JSValue("after"));
    events.clear();

    engine->cancelTask(JSValue("t"));
    settle();
    EXPECT_EQ(markEvents(), (std::vector<std::string>{"r1-", "r2-"}));
    EXPECT_EQ(publishedIds(), (std::vector<std::string>{"before", "after"}));
    // The clock is at 1000 + 10 + 10 = 1020, and the window of 4000 ms ends at 5020.
    EXPECT_EQ(JSON::stringifyUTF8(states().back()["canceled"]), R"({"id":"t","until":5020})");
    EXPECT_FALSE(probe(*engine).prepared.has(JSValue("t")));
    // The conversation opened early for it went back to Codex.
    EXPECT_NE(std::find(turnCodex->released.begin(), turnCodex->released.end(), early),
              turnCodex->released.end());
    engine->cancelTask(JSValue("t"));

    // Brings the clock to 5019, the last millisecond in which the task can be restored.
    advanceBy(3999);
    EXPECT_EQ(text((*task)["status"]), "pending");
    events.clear();
    engine->restoreTask(JSValue("t"));
    EXPECT_EQ(publishedIds(), (std::vector<std::string>{"before", "t", "after"}));
    // Restoring starts the full delay again and not the 2990 ms that were left on cancelling.
    EXPECT_EQ((*task)["sendsAt"].toNumber(), loop.now() + 3000);
    EXPECT_EQ(markEvents(), (std::vector<std::string>{"r1~", "r2~"}));
    EXPECT_TRUE(probe(*engine).prepared.has(JSValue("t")));
    EXPECT_TRUE(states().back()["canceled"].isUndefined());

    events.clear();
    engine->restoreTask(JSValue("t"));
    // Reaches 5020, the old end of the undo window. Nothing may happen then, since the restored
    // task must not be forgotten. The 2999 ms that follow complete the new delay.
    advanceBy(1);
    EXPECT_TRUE(events.empty());
    advanceBy(2999);
    EXPECT_EQ(text((*task)["status"]), "editing");
}

TEST_F(EngineReview, WhenTheUndoWindowEndsTheTaskIsForgottenWithItsCaptures)
{
    // A real file, so that its removal can be checked on disk.
    const std::string image = capture("shot");
    Engine::Ref task = pending("t", JSObject{{"contexts", JSValue::array({screen(image), mark("r1", 1)})}});
    // Set by hand to check that the title kept outside the task is cleared along with it.
    probe(*engine).previewTitles.set(JSValue("t"), JSValue("Fix the header"));
    engine->cancelTask(JSValue("t"));
    advanceBy(3999);
    EXPECT_TRUE(exists(image));
    advanceBy(1);
    settle();
    EXPECT_FALSE(exists(image));
    EXPECT_TRUE(probe(*engine).canceled.empty());
    EXPECT_FALSE(probe(*engine).previewTitles.has(JSValue("t")));
    events.clear();
    engine->restoreTask(JSValue("t"));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(probe(*engine).tasks.empty());
}

TEST_F(EngineReview, RestoringATaskWhoseProjectWasRemovedForgetsIt)
{
    const std::string image = capture("shot");
    pending("t", JSObject{{"contexts", JSValue::array({screen(image)})}});
    engine->cancelTask(JSValue("t"));
    EXPECT_EQ(outcome(engine->removeProject((*site)["id"])), "");
    // Removing the project leaves the capture in place, as the cancelled task still refers to it.
    EXPECT_TRUE(exists(image));
    events.clear();
    // There is no project to return to, so the restore ends in the same clean-up as an expired
    // window, and no marks are held again.
    engine->restoreTask(JSValue("t"));
    settle();
    EXPECT_TRUE(probe(*engine).tasks.empty());
    EXPECT_TRUE(probe(*engine).canceled.empty());
    EXPECT_FALSE(exists(image));
    EXPECT_TRUE(markEvents().empty());
}
