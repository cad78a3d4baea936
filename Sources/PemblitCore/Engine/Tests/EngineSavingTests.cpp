/*
 * These tests check what saving writes to session.json in the fixture's temporary data folder and
 * which capture images are removed from disk as a result. Small files under captures/ stand in for
 * screenshots, and tasks that point at them go straight into the engine's list. The tests then
 * call save(), deleteTask() or deleteCaptures(), run the loop and look at the disk, the parsed
 * session and the file log. An engine has to be made first, because addTask() and the probe work
 * on it.
 */
#include "EngineTestSupport.h"

using namespace pemblit;
using namespace pemblit::testing;

class EngineSaving : public EngineFixture {
protected:
    std::string capture(const std::string& name)
    {
        // The file's content is its own name, not image data, since the tests look only at whether
        // the file exists.
        const std::string path = data / ("captures/" + name + ".jpg");
        writeText(path, name);
        return path;
    }
    JSObject withImage(const std::string& path)
    {
        // Builds the extra task fields for one screen context whose imagePath ties the task to a
        // capture on disk.
        return JSObject{{"contexts", JSValue::array({JSObject{{"kind", "screen"}, {"imagePath", JSString(path)}}})}};
    }
    JSValue savedTasks()
    {
        return JSON::parse(std::string_view(readText(data / "session.json")))["tasks"];
    }
};

TEST_F(EngineSaving, WritesTheLast200TasksInOrder)
{
    Engine& engine = make();
    // With 250 tasks and a limit of 200, the first 50 are left out, so the saved list runs from id
    // 51 to id 250.
    for (int i = 1; i <= 250; ++i)
        addTask(JSString(std::to_string(i)), JSValue("p"), "done");
    EXPECT_EQ(outcome(engine.save()), "");
    const JSValue tasks = savedTasks();
    ASSERT_EQ(tasks["length"].toNumber(), 200);
    EXPECT_EQ(tasks.arrayValue()->elements().front()["id"].jsString().utf8(), "51");
    EXPECT_EQ(tasks.arrayValue()->elements().back()["id"].jsString().utf8(), "250");
    const std::string text = readText(data / "session.json");
    // The first 42 characters pin the order of the top-level keys: config, projects, then the
    // active project.
    EXPECT_EQ(text.substr(0, 42), R"({"config":{},"projects":[],"activeProjectI)");
    // The limit applies to the file alone: the engine still holds all 250 tasks in memory.
    EXPECT_EQ(probe(engine).tasks.size(), 250u);
}

TEST_F(EngineSaving, CapturesOfTasksBeyondTheSavedOnesAreDeletedAfterTheSave)
{
    Engine& engine = make();
    const std::string oldDone = capture("old-done");
    const std::string oldQueued = capture("old-queued");
    addTask("old-done", JSValue("p"), "done", withImage(oldDone));
    addTask("old-queued", JSValue("p"), "queued", withImage(oldQueued));
    std::vector<std::string> kept;
    // These 200 tasks fill the saved range exactly, so of the 202 in the list the two old ones
    // fall outside it.
    for (int i = 0; i < 200; ++i) {
        kept.push_back(capture("new-" + std::to_string(i)));
        addTask(JSString("new-" + std::to_string(i)), JSValue("p"), "done", withImage(kept.back()));
    }
    EXPECT_EQ(outcome(engine.save()), "");
    settle();
    EXPECT_FALSE(exists(oldDone));
    // A task still waiting keeps its images, and so does every saved task.
    EXPECT_TRUE(exists(oldQueued));
    EXPECT_TRUE(exists(kept.front()));
    EXPECT_EQ(probe(engine).tasks.size(), 202u);

    // Each old task is cleaned up once, not on every save.
    const size_t lines = log->lines.size();
    EXPECT_EQ(outcome(engine.save()), "");
    size_t unlinks = 0;
    // Looks only at log lines added since the second save began, so the unlink from the first one
    // is not counted.
    for (size_t i = lines; i < log->lines.size(); ++i)
        unlinks += log->lines[i].second["op"].jsString() == JSString("unlink");
    EXPECT_EQ(unlinks, 0u);
}

TEST_F(EngineSaving, QueuedCapturesWaitForASuccessfulSave)
{
    Engine& engine = make();
    const std::string file = capture("a");
    addTask("t", JSValue("p"), "done", withImage(file));

    // The data folder cannot take the temporary file: the save fails, the capture stays queued.
    std::filesystem::create_directories(data / "session.json.next");
    // The task leaves the list even though the save fails, and its one capture path waits in
    // removedCaptures.
    EXPECT_NE(outcome(engine.deleteTask(JSValue("t"))), "");
    EXPECT_TRUE(probe(engine).tasks.empty());
    EXPECT_TRUE(exists(file));
    EXPECT_EQ(probe(engine).removedCaptures.size(), 1u);

    // With the blocking directory gone the next save can write, and the capture queued earlier is
    // deleted along with it.
    std::filesystem::remove(data / "session.json.next");
    EXPECT_EQ(outcome(engine.save()), "");
    settle();
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(probe(engine).removedCaptures.empty());
}

TEST_F(EngineSaving, SavesRunInCallOrderAndAFailureDoesNotStopTheNext)
{
    Engine& engine = make();
    std::filesystem::create_directories(data / "session.json.next");
    JSPromise<void> first = engine.save();
    // Runs as soon as the first write has failed, before the second write starts.
    bool secondStartedEarly = false;
    probe(engine).saving->observe([&](const JSPromise<void>::Result&) {
        // At most one session write may be logged by now; a second entry would mean the next save
        // began before the first had ended.
        secondStartedEarly = log->sessionWrites().size() > 1;
        // Clearing the obstacle inside the observer lets the second save succeed while the first
        // still fails.
        std::filesystem::remove(data / "session.json.next");
    });
    addTask("later", JSValue("p"), "done");
    JSPromise<void> second = engine.save();
    settle();
    ASSERT_TRUE(first.settled() && second.settled());
    EXPECT_FALSE(first.settled()->ok());
    EXPECT_TRUE(second.settled()->ok());
    EXPECT_FALSE(secondStartedEarly);
    // The file on disk comes from the second save, so it holds the one task added between the two
    // calls.
    EXPECT_EQ(savedTasks()["length"].toNumber(), 1);
}

TEST_F(EngineSaving, DeleteCapturesSparesWhatIsStillKept)
{
    Engine& engine = make();
    const std::string taskFile = capture("task");
    const std::string markFile = capture("mark");
    const std::string loose = capture("loose");
    addTask("t", JSValue("p"), "done", withImage(taskFile));
    probe(engine).setMarks({Context(JSObject{{"kind", "mark"}, {"imagePath", JSString(markFile)}})});
    // One path belongs to a task, one to a mark, one to nothing but is listed twice, and one lies
    // outside the data folder. The repeated path must not turn the call into an error.
    const std::vector<JSString> paths{JSString(taskFile), JSString(markFile), JSString(loose), JSString(loose),
                                      JSString("/etc/passwd")};
    EXPECT_EQ(outcome(probe(engine).deleteCaptures(paths)), "");
    EXPECT_TRUE(exists(taskFile));
    EXPECT_TRUE(exists(markFile));
    EXPECT_FALSE(exists(loose));
    EXPECT_TRUE(exists("/etc/passwd"));

    // While closing, a mark no longer protects its image, but a task still does.
    probe(engine).closing = true;
    EXPECT_EQ(outcome(probe(engine).deleteCaptures(paths)), "");
    EXPECT_FALSE(exists(markFile));
    EXPECT_TRUE(exists(taskFile));
}
