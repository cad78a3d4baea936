/*
 * Runs whole session files through the store's load and compares everything that comes out:
 * projects, tasks, dropped tasks, settings, error text, copies left in the folder and the log
 * lines caught by `sink`. Inputs range from the multi-session shape through the current one to
 * damaged project lists, so each test fixes both the converted state and its effect on disk. The
 * clock and the id counter are controlled by the fixture, which is why times such as 7000 and ids
 * such as `uuid-1` can be written out literally.
 */
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Saving/SessionStore.h"
#include "SavingTestSupport.h"

#include <memory>

using namespace pemblit;
using namespace pemblit::saving;

namespace {

// Compares records as JSON text, so the order of members is checked along with their values. A
// member that holds undefined leaves no trace in this text and needs a check of its own.
template <class Model> std::vector<std::string> texts(const std::vector<Model>& records)
{
    std::vector<std::string> out;
    for (const Model& record : records)
        out.push_back(JSON::stringifyUTF8(record.value()));
    return out;
}

// The clock stands at 7000, the number that returns below as `finishedAt` of interrupted tasks and
// as the suffix of corrupt copies.
class SessionMigration : public SessionFolderTest {
protected:
    SessionMigration() : SessionFolderTest(7000) {}

    // Builds the log line expected after a successful copy of the session file to `to`. The paths
    // are pasted in without JSON escaping, so the test folder's path must not contain quotes or
    // backslashes.
    std::string note(const std::string& to) const
    {
        return R"({"kind":"fs","op":"copyFile","from":")" + folder / "session.json" + R"(","to":")" +
               folder / to + R"(","mode":1})";
    }
};

// Handed to `load` as the settings in force before the file is read. Projects that the conversion
// has to invent take their agent from here, not from the settings stored in the file.
const JSObject engineConfig{{"agent", JSObject{{"agent", "claude"}}}};

// `t-orphan` has no project of its own, so its folder `/work/old` becomes project `uuid-1` with
// the agent of `engineConfig`, although the converted settings name another agent. `t-cancel`
// keeps its finish time 350, while interrupted tasks without one get the clock's 7000.
TEST_F(SessionMigration, MultiSessionFileBecomesProjectsWithTasks)
{
    const std::string content = fixture("multisession.json");
    const SessionState state = load(content, engineConfig);

    // The conversion is a normal path, not a failure: there is no message, and the old file may be
    // overwritten because a backup exists.
    EXPECT_EQ(state.error, JSString());
    EXPECT_FALSE(state.keepFile);
    EXPECT_EQ(texts(state.projects),
              (std::vector<std::string>{
                  R"({"id":"p-site","cwd":"/work/site","name":"site",)"
                  R"("agent":{"agent":"claude","model":"sonnet"}})",
                  R"({"id":"p-blog","cwd":"/work/blog","name":"blog","agent":{"agent":"codex"}})",
                  R"({"id":"p-shop","cwd":"/work/shop","name":"shop",)"
                  R"("agent":{"agent":"codex","model":"o3"}})",
                  R"({"id":"uuid-1","cwd":"/work/old","name":"old","agent":{"agent":"claude"}})",
              }));
    EXPECT_EQ(state.activeProjectId, JSValue("p-site"));
    EXPECT_EQ(JSON::stringifyUTF8(state.config.value()),
              R"({"codingModel":"gpt-5","agent":{"agent":"codex","model":"gpt-5"}})");

    // Sorted by creation; old members gone, running and cancelled work interrupted.
    EXPECT_EQ(
        texts(state.tasks),
        (std::vector<std::string>{
            R"({"id":"t-cancel","createdAt":300,"status":"interrupted","diff":"--- a/x\n+++ b/x",)"
            R"("finishedAt":350,"projectId":"p-blog","contexts":[],"projectFolder":"/work/site",)"
            R"("result":"Stopped.\nPartial edits may remain."})",
            R"({"id":"t-input","createdAt":400,"status":"interrupted","projectId":"p-site","contexts":[],)"
            R"("projectFolder":"/work/site",)"
            R"("result":"This edit stopped before one-shot edits were enabled.",)"
            R"("finishedAt":7000})",
            R"({"id":"t-done","title":"Make it blue","status":"done","createdAt":500,"contexts":)"
            R"([{"kind":"screen","imagePath":"/c/a.png"},{"kind":"mark","framePath":"/c/f.png"}],"diff":"",)"
            R"("projectId":"p-site","projectFolder":"/work/site","outcome":"noChange"})",
            R"({"id":"t-stopping","createdAt":600,"status":"interrupted",)"
            R"("result":"Stopped.\nPartial edits may remain.","agentFiles":["a.css"],"projectId":"p-site",)"
            R"("contexts":[],"projectFolder":"/work/site","finishedAt":7000})",
            R"({"id":"t-orphan","createdAt":800,"status":"done","projectFolder":"/work/old",)"
            R"("projectId":"uuid-1","contexts":[]})",
            R"({"id":"t-edit","createdAt":900,"status":"interrupted","result":"Working",)"
            R"("projectId":"p-shop",)"
            R"("contexts":[],"projectFolder":"/work/site","finishedAt":7000})",
        }));
    // Waiting tasks are dropped whole, so their captures can go; presentations vanish.
    ASSERT_EQ(state.dropped.size(), 2u);
    // Dropped tasks keep their members, `contexts` included, since the image paths in them are
    // what a caller needs to find the captures.
    EXPECT_EQ(state.dropped[0].id(), JSString("t-pending"));
    ASSERT_TRUE(state.dropped[0]["contexts"].isArray());
    EXPECT_EQ((*state.dropped[0]["contexts"].arrayValue())[0]["imagePath"], JSValue("/c/p.png"));
    EXPECT_EQ(state.dropped[1].id(), JSString("t-undone"));

    EXPECT_EQ(copies(), std::vector<std::string>{"session.json.bak-multisession"});
    // The backup must equal the input byte for byte, not a reserialised form of it.
    EXPECT_EQ(folder.read("session.json.bak-multisession"), content);
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(JSON::stringifyUTF8(sink->lines[0]), note("session.json.bak-multisession"));
}

// Covers a file that was converted but not saved before the next start. The conversion has to give
// an equal state again, and the backup from the first load must survive.
TEST_F(SessionMigration, SameOldFileLoadedTwiceConvertsAgainAndKeepsTheFirstBackup)
{
    const std::string content = fixture("multisession.json");
    const SessionState first = load(content, engineConfig);
    // Without the reset the second load would name its new project with a later id and the two
    // states would differ. Clearing the sink leaves only the second load's line to count.
    runtime.ids = 0;
    sink->lines.clear();
    const SessionState second = load(content, engineConfig);

    EXPECT_EQ(second, first);
    EXPECT_EQ(second.error, JSString());
    EXPECT_EQ(copies(), std::vector<std::string>{"session.json.bak-multisession"});
    ASSERT_EQ(sink->lines.size(), 1u);
    // The second copy runs into the existing backup and is logged as `EEXIST`, yet `second.error`
    // is empty: an earlier backup is as good as a new one.
    const std::string from = folder / "session.json";
    EXPECT_EQ(JSON::stringifyUTF8(sink->lines[0]), R"({"kind":"fs","op":"copyFile","path":")" + from +
                                                       R"(","error":{"name":"Error","message":)"
                                                       R"("EEXIST: file already exists, copyfile ')" +
                                                       from + "' -> '" + from +
                                                       R"(.bak-multisession'","code":"EEXIST"}})");
}

// No copy and no log line are expected, since the file already has the current shape. Tasks stay
// in file order, with `createdAt` 5 before 2, unlike the sorted result of the multi-session
// conversion. The failed task keeps its text beginning with "Stopping..." because more words
// follow on the same line.
TEST_F(SessionMigration, CurrentFileIsNormalisedWithoutCopies)
{
    const SessionState state = load(fixture("current.json"));
    EXPECT_EQ(state.error, JSString());
    EXPECT_TRUE(copies().empty());
    EXPECT_TRUE(sink->lines.empty());
    EXPECT_EQ(texts(state.projects), (std::vector<std::string>{
                                         R"({"id":"a","cwd":"/w/a","name":"a"})",
                                         R"({"id":"b","cwd":"/w/b","name":"b","agent":{"agent":"claude"}})",
                                     }));
    EXPECT_EQ(state.activeProjectId, JSValue("b"));
    EXPECT_EQ(JSON::stringifyUTF8(state.config.value()),
              R"({"agent":{"agent":"codex","model":"gpt-5","effort":"medium","fast":false},)"
              R"("codingModel":"gpt-5"})");
    // Order kept; a missing folder is a member holding undefined.
    EXPECT_EQ(
        texts(state.tasks),
        (std::vector<std::string>{
            R"({"id":"1","status":"done","projectId":"b","projectFolder":"/w/b","contexts":[],"createdAt":5,)"
            R"("outcome":"applied"})",
            R"({"id":"2","status":"failed","projectId":"a","createdAt":2,)"
            R"("result":"Stopping... the agent said no","contexts":[]})",
        }));
    // The JSON text above cannot tell an undefined member from an absent one, so the member is
    // looked up directly and then checked for undefined.
    ASSERT_NE(state.tasks[1].object.find("projectFolder"), nullptr);
    EXPECT_TRUE(state.tasks[1]["projectFolder"].isUndefined());
}

// Repairable damage still sets the load message, because an entry was lost, but `keepFile` stays
// false: the copy succeeded, so a later save may replace the file.
TEST_F(SessionMigration, MalformedProjectsAreRepairedAfterABackup)
{
    const SessionState state = load(fixture("malformed-projects.json"));
    EXPECT_EQ(state.error, SessionStore::loadFailed());
    EXPECT_FALSE(state.keepFile);
    EXPECT_EQ(copies(), std::vector<std::string>{"session.json.corrupt-7000"});
    EXPECT_EQ(texts(state.projects), (std::vector<std::string>{
                                         R"({"id":"a","cwd":"/w/a","name":"a"})",
                                         R"({"id":"uuid-1","cwd":"/w/site","name":"site"})",
                                     }));
    ASSERT_EQ(state.tasks.size(), 2u);
    // Both tasks must point at projects that exist after the repair, including the one whose id
    // was generated during it.
    EXPECT_EQ(state.tasks[0].projectId(), JSString("a"));
    EXPECT_EQ(state.tasks[1].projectId(), JSString("uuid-1"));
    // "zzz" names no project: the last one is chosen.
    EXPECT_EQ(state.activeProjectId, JSValue("uuid-1"));
    EXPECT_EQ(JSON::stringifyUTF8(state.config.value()), R"({"codingModel":"gpt-5"})");
}

TEST_F(SessionMigration, ProjectShapes)
{
    struct Case {
        const char* content;
        size_t projects;
        // Whether the load leaves a copy of the file; a repair needs one even when it loses
        // nothing.
        bool copied;
        // Whether the load message is expected, which is a separate question from `copied`: the
        // list keyed by id is copied but reports no failure.
        bool failed;
    };
    const Case cases[] = {
        // Only nulls: nothing left, but tasks, the active project and the settings still load.
        {R"({"projects":[null],"tasks":[{"id":"1","status":"editing"}],"activeProjectId":"x",)"
         R"("config":{"voiceModel":"v"}})",
         0, true, true},
        // Keyed by id: repaired into a list; nothing removed, so no message.
        {R"({"projects":{"k":{"id":"a","cwd":"/w/a"}}})", 1, true, false},
        {R"({"projects":"a"})", 0, true, true},
        // A clean list is not even looked at.
        {R"({"projects":[{"id":1}]})", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // The clock does not move between cases, so a copy left by one case would occupy the name
        // the next one wants and would also be counted by `copies()`.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        const SessionState state = load(c.content);
        EXPECT_EQ(state.projects.size(), c.projects);
        EXPECT_EQ(copies().size(), c.copied ? 1u : 0u);
        EXPECT_EQ(state.error, c.failed ? SessionStore::loadFailed() : JSString());
    }
    // The first case is loaded once more to look at the parts the table has no column for. With no
    // project left the active id "x" becomes null, and `voiceModel` disappears from the settings.
    const SessionState state = load(std::string(cases[0].content));
    ASSERT_EQ(state.tasks.size(), 1u);
    EXPECT_EQ(state.tasks[0].status(), JSString("interrupted"));
    EXPECT_EQ(state.activeProjectId, JSValue::null());
    EXPECT_EQ(JSON::stringifyUTF8(state.config.value()), "{}");
}

// One task has no project id and the other names "gone", which is not listed. Both land in a
// single project made from the file's `config.cwd`, and that `cwd` then leaves the settings. The
// project takes "claude" from `engineConfig` while the file's own "codex" stays in the settings.
TEST_F(SessionMigration, OrphansOfTheConfigFolderGetOneNewActiveProject)
{
    const SessionState state = load(
        R"({"config":{"cwd":"/Users/me/site","agent":{"agent":"codex"}},"tasks":[{"id":"1","status":"done"},)"
        R"({"id":"2","status":"failed","projectId":"gone"}]})",
        engineConfig);
    EXPECT_EQ(state.error, JSString());
    EXPECT_EQ(texts(state.projects),
              std::vector<std::string>{
                  R"({"id":"uuid-1","cwd":"/Users/me/site","name":"site","agent":{"agent":"claude"}})"});
    for (const EditTask& task : state.tasks) {
        EXPECT_EQ(task.projectId(), JSString("uuid-1"));
        EXPECT_EQ(task.projectFolder(), JSString("/Users/me/site"));
    }
    EXPECT_EQ(state.activeProjectId, JSValue("uuid-1"));
    EXPECT_EQ(JSON::stringifyUTF8(state.config.value()), R"({"agent":{"agent":"codex"}})");
}

TEST_F(SessionMigration, InterruptedResultsTable)
{
    struct Case {
        const char* task;
        // Null stands for a task whose `result` must be undefined after the load.
        const char* result;
        // Tasks already interrupted with a finished text are left as they are.
        bool untouched = false;
    };
    // A cancelled edit ends as "Stopped.", with the notice on a second line when files or a diff
    // show that something was changed. A stored "Stopping..." is rewritten only if it ends there
    // or a line feed follows: "Stopping...\nThe agent was told." changes, "Stopping... now" does
    // not. Other partial texts, such as "Half way", are kept.
    const Case cases[] = {
        {R"({"status":"editing"})", nullptr},
        {R"({"status":"editing","result":"Half way"})", "Half way"},
        {R"({"status":"editing","cancelRequested":true})", "Stopped."},
        {R"({"status":"verifying","cancelRequested":1,"changedFiles":["a"]})",
         "Stopped.\nPartial edits may remain."},
        {R"({"status":"interrupted","result":"Stopping..."})", "Stopped."},
        {R"({"status":"interrupted","result":"Stopping...\nThe agent was told.","diff":"x"})",
         "Stopped.\nPartial edits may remain."},
        {R"({"status":"interrupted","result":"Stopping\u2026 the agent"})", "Stopping\u2026 the agent", true},
        {R"({"status":"interrupted","result":"Stopping... now"})", "Stopping... now", true},
        {R"({"status":"cancelled","result":"Cancelled"})", "Cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        const SessionState state = load(std::string(R"({"tasks":[)") + c.task + "]}");
        ASSERT_EQ(state.tasks.size(), 1u);
        const EditTask& task = state.tasks[0];
        EXPECT_EQ(task.status(), JSString("interrupted"));
        EXPECT_EQ(task["result"], c.result ? JSValue(c.result) : JSValue());
        // A finish time of 7000 shows that the load touched the task; an untouched one must not
        // gain a time it never had.
        EXPECT_EQ(task.finishedAt(), c.untouched ? std::nullopt : std::optional<double>(7000));
        // The flag has to be gone in each row, including those that set it, as its meaning now
        // lives in the status and the text.
        EXPECT_EQ(task["cancelRequested"], JSValue());
    }
}

} // namespace
