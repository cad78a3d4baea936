/*
 * Tests how tasks leave the engine: deletion of single tasks, the shutdown in close, and the
 * promise wrapper EngineRules::awaited. The shared rule is that a capture file is unlinked after a
 * session save that no longer names it has succeeded, so a failed save leaves the files alone. The
 * tests call an operation, check what changed at once, then use outcome to let the promise settle
 * and compare memory, published state and disk.
 */
#include "EngineRoadFakes.h"

#include "PemblitCore/Engine/Shell/HelperFiles.h"

using namespace pemblit;
using namespace pemblit::testing;

class EngineClosing : public RoadFixture {
protected:
    // The task gets a single screen context that points at the capture made for its id, so the
    // tests can look for captures/t.jpg when the task is t.
    Engine::Ref withCapture(const char* id, const char* status)
    {
        return addTask(id, (*site)["id"], status,
                       JSObject{{"contexts", JSValue::array({screen(capture(id))})}});
    }

    // Reads the ids back from session.json on disk, in contrast to publishedIds, which reflects
    // the state sent to listeners. A save must have happened first, since the parsed tasks array
    // is dereferenced unchecked.
    std::vector<std::string> savedIds()
    {
        std::vector<std::string> ids;
        const JSValue saved = JSON::parse(std::string_view(readText(data / "session.json")))["tasks"];
        for (const JSValue& task : *saved.arrayValue())
            ids.push_back(text(task["id"]));
        return ids;
    }
};

TEST_F(EngineClosing, DeletingAFinishedTaskDropsItThenItsCapturesAfterTheSave)
{
    for (const char* status : {"done", "failed", "interrupted"}) {
        SCOPED_TRACE(status);
        withCapture("keep", "done");
        withCapture("t", status);
        auto deleted = engine->deleteTask(JSValue("t"));
        EXPECT_EQ(publishedIds(), (std::vector<std::string>{"keep"}));
        // The delete has already changed the published state, but its promise has not been driven
        // yet, so the file must still be there.
        EXPECT_TRUE(exists(data / "captures/t.jpg"));
        EXPECT_EQ(outcome(deleted), "");
        EXPECT_EQ(savedIds(), (std::vector<std::string>{"keep"}));
        EXPECT_FALSE(exists(data / "captures/t.jpg"));
        EXPECT_TRUE(exists(data / "captures/keep.jpg"));

        // A second delete of the same id finds no task: it must resolve without an error and
        // without another write.
        const size_t writes = log->sessionWrites().size();
        EXPECT_EQ(outcome(engine->deleteTask(JSValue("t"))), "");
        EXPECT_EQ(log->sessionWrites().size(), writes);
        probe(*engine).tasks.clear();
    }
}

TEST_F(EngineClosing, AnUnfinishedTaskCannotBeDeleted)
{
    // The status must match a finished one exactly, so the number 5 and the capitalised Done are
    // refused just like a running task.
    const std::vector<JSValue> statuses{JSValue("pending"), JSValue("queued"), JSValue("editing"), JSValue(5),
                                        JSValue("Done")};
    for (const JSValue& status : statuses) {
        SCOPED_TRACE(text(status));
        const Engine::Ref task = withCapture("t", "done");
        task->set("status", status);
        events.clear();
        EXPECT_EQ(outcome(engine->deleteTask(JSValue("t"))),
                  "Wait for this edit to finish before deleting it.");
        EXPECT_EQ(probe(*engine).tasks.size(), 1u);
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(exists(data / "captures/t.jpg"));
        probe(*engine).tasks.clear();
    }
}

TEST_F(EngineClosing, ADeleteWhoseSaveFailsRejectsWithTheSaveError)
{
    withCapture("t", "done");
    // A non-empty folder at the path of the temporary session file makes the write there fail. The
    // session on disk may then still name the capture, so the file has to stay although the task
    // has left memory.
    std::filesystem::create_directories(data / "session.json.next/inside");
    EXPECT_NE(outcome(engine->deleteTask(JSValue("t"))), "");
    EXPECT_TRUE(probe(*engine).tasks.empty());
    EXPECT_TRUE(publishedIds().empty());
    EXPECT_TRUE(exists(data / "captures/t.jpg"));
}

TEST_F(EngineClosing, CloseStopsEverythingSavesAndOnlyThenRemovesLooseCaptures)
{
    const Engine::Ref held = addTask("held", (*site)["id"], "pending",
                                     JSObject{{"contexts", JSValue::array({screen(capture("held"))})}});
    // held keeps a running review countdown. undone and waiting are canceled, the latter with its
    // countdown started, and become the two entries counted in canceled near the end.
    probe(*engine).countDown(held, probe(*engine).reviewDelay);
    const Engine::Ref undone = addTask("undone", (*site)["id"], "pending",
                                       JSObject{{"contexts", JSValue::array({screen(capture("undone"))})}});
    engine->cancelTask(JSValue("undone"));
    const Engine::Ref waiting = addTask("waiting", (*site)["id"], "pending");
    probe(*engine).countDown(waiting, probe(*engine).reviewDelay);
    engine->cancelTask(JSValue("waiting"));
    ASSERT_TRUE(engine->contexts().empty() && engine->marks().empty());
    probe(*engine).setContexts({Context(screen(capture("screen")))});
    probe(*engine).setMarks({Context(mark("r1", 1, capture("mark")))});
    probe(*engine).removedCaptures.push_back(JSString(capture("removed")));
    engine->publish(true);
    const size_t writes = log->sessionWrites().size();

    auto closed = engine->close();
    // These checks see just the synchronous part of close: the flag is set, the three clients are
    // stopped in this order and the list of removed captures is emptied, while the files are still
    // untouched.
    EXPECT_TRUE(probe(*engine).closing);
    EXPECT_EQ(calls, (std::vector<std::string>{"voice", "codex", "claude"}));
    EXPECT_TRUE(probe(*engine).removedCaptures.empty());
    for (const char* name : {"held", "undone", "screen", "mark", "removed"})
        EXPECT_TRUE(exists(data / ("captures/" + std::string(name) + ".jpg"))) << name;
    EXPECT_EQ(outcome(closed), "");
    // One final save, and the debounced one never ran.
    EXPECT_EQ(log->sessionWrites().size(), writes + 1);
    // Canceled tasks are left out of the save, so undone loses its file, while held is saved and
    // keeps its own.
    EXPECT_EQ(savedIds(), (std::vector<std::string>{"held"}));
    EXPECT_TRUE(exists(data / "captures/held.jpg"));
    // The files went only once the state that no longer names them was in place.
    size_t renamed = 0;
    // The last rename is compared with the first unlink. Zero stands for not found, so the
    // comparison also fails when nothing was unlinked.
    size_t firstUnlink = 0;
    for (size_t i = 0; i < log->lines.size(); ++i) {
        const std::string op = text(log->lines[i].second["op"]);
        if (op == "rename") renamed = i;
        if (op == "unlink" && !firstUnlink) firstUnlink = i;
    }
    EXPECT_GT(renamed, 0u);
    EXPECT_LT(renamed, firstUnlink);
    for (const char* name : {"undone", "screen", "mark", "removed"})
        EXPECT_FALSE(exists(data / ("captures/" + std::string(name) + ".jpg"))) << name;

    // No timer runs any more, and the review operations are shut, except cancel.
    events.clear();
    advanceBy(10000);
    EXPECT_EQ(text((*held)["status"]), "pending");
    EXPECT_EQ(probe(*engine).canceled.size(), 2u);
    engine->pauseTask(JSValue("held"));
    engine->resumeTask(JSValue("held"));
    engine->approveTask(JSValue("held"));
    engine->restoreTask(JSValue("undone"));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(text((*held)["status"]), "pending");
    EXPECT_EQ(publishedIds().size(), 0u);
    // cancelTask still takes held out of memory after close, but the write count shows that no
    // further save follows.
    engine->cancelTask(JSValue("held"));
    EXPECT_EQ(publishedIds().size(), 0u);
    EXPECT_TRUE(probe(*engine).tasks.empty());
    EXPECT_EQ(log->sessionWrites().size(), writes + 1);
}

TEST_F(EngineClosing, AFailedFinalSaveKeepsEveryCapture)
{
    probe(*engine).setContexts({Context(screen(capture("screen")))});
    std::filesystem::create_directories(data / "session.json.next/inside");
    EXPECT_NE(outcome(engine->close()), "");
    EXPECT_TRUE(exists(data / "captures/screen.jpg"));
}

TEST(EngineAwaited, PassesOnCompletionAndTheSameError)
{
    JSLoop loop(0);
    auto done = EngineRules::awaited(JSPromise<void>::resolved(loop));
    const auto error =
        std::make_exception_ptr(HelperFiles::NodeError("ENOENT", "ENOENT: no such file or directory"));
    auto failed = EngineRules::awaited(JSPromise<void>::rejected(error, loop));
    loop.runUntilIdle();
    ASSERT_TRUE(done.settled() && failed.settled());
    EXPECT_TRUE(done.settled()->ok());
    ASSERT_FALSE(failed.settled()->ok());
    // Comparing exception_ptr values tests identity: the wrapper must hand on the very same
    // exception object, not a new one with equal text.
    EXPECT_EQ(failed.settled()->error(), error);
    EXPECT_EQ(Engine::message(failed.settled()->error()).utf8(), "ENOENT: no such file or directory");
}
