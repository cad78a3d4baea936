/*
 * Tests the store from its small parts up to a full load. The first groups call the path, text and
 * project helpers directly with plain values; the `SessionLoad` tests then run `migrate` on a real
 * folder and look at the state, the copies and the log. Their common thread is the rule for bad
 * files: a file is copied aside before it may be replaced, and `keepFile` is set when that copy
 * could not be made.
 */
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Saving/SessionStore.h"
#include "SavingTestSupport.h"
#include "Support/PlainText.h"

#include <memory>

using namespace pemblit;
using namespace pemblit::saving;

namespace {

using testsupport::json;

// A folder given with or without a final slash yields one slash before the file name. The first
// attempt at a corrupt copy has no attempt number, while attempt 3 ends in `-3`.
TEST(SessionStorePaths, NamesAreDerivedFromTheFolder)
{
    // Not passed to the store, yet needed: the corrupt names take their time from it.
    FixedRuntime runtime(1700000000123);
    const SessionStore store("/data/Pemblit/");
    EXPECT_EQ(store.path(), JSString("/data/Pemblit/session.json"));
    EXPECT_EQ(SessionStore::path("/data"), JSString("/data/session.json"));
    EXPECT_EQ(store.backupPath(), JSString("/data/Pemblit/session.json.bak-multisession"));
    EXPECT_EQ(store.corruptBackupPath(1), JSString("/data/Pemblit/session.json.corrupt-1700000000123"));
    EXPECT_EQ(store.corruptBackupPath(3), JSString("/data/Pemblit/session.json.corrupt-1700000000123-3"));
}

// The text must be "Stopping" plus an ellipsis character or three dots, and then either end or
// continue with a line feed. Case matters, and two dots are not enough.
TEST(SessionStoreTexts, IsStopping)
{
    const std::pair<std::u16string, bool> cases[] = {
        {u"Stopping\u2026", true},
        {u"Stopping...", true},
        {u"Stopping...\nThe agent was told to stop.", true},
        {u"Stopping\u2026\n", true},
        {u"Stopping\u2026 the agent", false},
        {u"Stopping.. ", false},
        {u"Stopped.", false},
        {u"stopping...", false},
        {u"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SessionStore::isStopping(JSString(text)), expected) << JSString(text).utf8();
}

// The notice depends on a non-empty diff or a file list with a length other than zero, whatever
// its type: the string "x.css" and an object with length 2 count, an object with length 0 does
// not. A null `changedFiles` does not hide a filled `agentFiles`.
TEST(SessionStoreTexts, PartialEditsNotice)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"changedFiles":[]})", ""},
        {R"({"changedFiles":[],"diff":"--- a"})", "Partial edits may remain."},
        {R"({"changedFiles":"x.css"})", "Partial edits may remain."},
        {R"({"changedFiles":null,"agentFiles":["a"]})", "Partial edits may remain."},
        {R"({"agentFiles":{"length":0},"diff":""})", ""},
        {R"({"changedFiles":{"length":2}})", "Partial edits may remain."},
    };
    for (const auto& [task, expected] : cases)
        EXPECT_EQ(SessionStore::partialEditsNotice(JSON::parse(std::string_view(task))), JSString(expected))
            << task;
    // Null is accepted as a task and gives an empty text instead of throwing.
    EXPECT_EQ(SessionStore::partialEditsNotice(JSValue::null()), JSString());
}

// Both `id` and `cwd` must be there and `id` must be a string, so the number 7 is refused, as is a
// bare string in place of an object.
TEST(SessionStoreTexts, IsProject)
{
    EXPECT_TRUE(SessionStore::isProject(JSON::parse(std::string_view(R"({"id":"a","cwd":"/w"})"))));
    EXPECT_FALSE(SessionStore::isProject(JSON::parse(std::string_view(R"({"id":7,"cwd":"/w"})"))));
    EXPECT_FALSE(SessionStore::isProject(JSON::parse(std::string_view(R"({"id":"a"})"))));
    EXPECT_FALSE(SessionStore::isProject(JSValue("a")));
}

TEST(SessionStoreTexts, CopyFailureWordsTheErrorLikeNode)
{
    // Error number 17 is `EEXIST`. The record's `path` is the source, while the message names
    // source and target.
    const JSObject record = SessionStore::copyFailure(FileError(17, "copyfile", "/d/b"), "/d/a", "/d/b");
    EXPECT_EQ(json(record), R"({"path":"/d/a","error":{"name":"Error","message":)"
                            R"("EEXIST: file already exists, copyfile '/d/a' -> '/d/b'","code":"EEXIST"}})");
}

// The name is the last part of the path, and the agent comes from the settings at the time of the
// call. The new project is both returned and appended to the state.
TEST(SessionStateProjects, CreateProjectTakesNameAndAgent)
{
    FixedRuntime runtime;
    SessionState state;
    state.config = Config(JSObject{{"agent", JSObject{{"agent", "claude"}}}});
    const Project project = state.createProject("/Users/me/site");
    EXPECT_EQ(json(project.value()),
              R"({"id":"uuid-1","cwd":"/Users/me/site","name":"site","agent":{"agent":"claude"}})");
    ASSERT_EQ(state.projects.size(), 1u);
    EXPECT_EQ(state.projects[0], project);

    // A null agent in the settings leaves the member out of the project altogether.
    state.config = Config(JSObject{{"agent", JSValue::null()}});
    EXPECT_EQ(json(state.createProject("/w/b").value()), R"({"id":"uuid-2","cwd":"/w/b","name":"b"})");

    try {
        state.createProject(5);
        ADD_FAILURE() << "no throw";
    } catch (const JSError& error) {
        EXPECT_EQ(error.message, JSString("The \"path\" argument must be of type string."));
    }
    // Still two: the call with a number threw before it added anything.
    EXPECT_EQ(state.projects.size(), 2u);
}

class SessionLoad : public SessionFolderTest {
protected:
    SessionLoad() : SessionFolderTest(5000) {}
};

// A missing file is the normal first start: the given settings survive, no message is set, and
// nothing is written or logged.
TEST_F(SessionLoad, MissingFileLeavesTheGivenStateAndCreatesNothing)
{
    SessionState given;
    given.config = Config(JSObject{{"codingModel", "gpt-5"}});
    SessionState state = given;
    store.migrate(state, &files);
    EXPECT_EQ(state, given);
    EXPECT_TRUE(folder.names().empty());
    EXPECT_TRUE(sink->lines.empty());
}

// Each unusable file gives the conversion's error, one corrupt copy and the load message; a
// multi-session file is also copied once as the multi-session backup before it fails.
TEST_F(SessionLoad, UnusableFilesAreCopiedAsideOnce)
{
    struct Case {
        const char* content;
        // The exact text of the conversion's error, or null where a syntax error of the JSON
        // parser is expected and only its type is checked.
        const char* message;
        bool multiSession;
    };
    const Case cases[] = {
        {"null", "Cannot read properties of null (reading 'sessions')", false},
        {R"({"config":{"cwd":"/w"},"tasks":[)", nullptr, false},
        {R"({"sessions":{"s1":{"id":"s1"}}})", "sessions.map is not a function", true},
        {R"({"sessions":[null]})", "Cannot read properties of null (reading 'id')", true},
        {R"({"tasks":"x"})", "tasks.filter is not a function", false},
        {R"({"tasks":[null]})", "Cannot read properties of null (reading 'kind')", false},
        {R"({"tasks":[{"id":"1","contexts":5}]})", "contexts.filter is not a function", false},
        {R"({"tasks":[{"id":"1","contexts":[{"kind":"mark"},null]}]})",
         "Cannot read properties of null (reading 'kind')", false},
        {R"({"config":{"cwd":5},"tasks":[{"id":"1","status":"done"}]})",
         "The \"path\" argument must be of type string.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string bytes(c.content);
        SessionState scratch;
        try {
            // This overload works on bytes and lets the conversion's error escape, so the cause
            // can be checked here; the load further down turns the same error into the general
            // message.
            store.migrate(std::vector<uint8_t>(bytes.begin(), bytes.end()), scratch, nullptr, [] {});
            ADD_FAILURE() << "no throw";
        } catch (const JSONSyntaxError&) {
            EXPECT_EQ(c.message, nullptr);
        } catch (const JSError& error) {
            EXPECT_EQ(error.message, JSString(c.message));
        }

        // An empty folder frees the fixed corrupt name for this case.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        sink->lines.clear();
        const SessionState state = load(c.content);
        EXPECT_EQ(state.error, SessionStore::loadFailed());
        EXPECT_FALSE(state.keepFile);
        std::vector<std::string> expected{"session.json.corrupt-5000"};
        if (c.multiSession) expected.insert(expected.begin(), "session.json.bak-multisession");
        EXPECT_EQ(copies(), expected);
        EXPECT_EQ(folder.read("session.json.corrupt-5000"), c.content);
        ASSERT_EQ(sink->lines.size(), expected.size());
        // The corrupt copy is the last line because it is made only after the conversion fails,
        // whereas the multi-session backup is made before that.
        EXPECT_EQ(json(sink->lines.back()), R"({"kind":"fs","op":"copyFile","from":")" +
                                                folder / "session.json" + R"(","to":")" +
                                                folder / "session.json.corrupt-5000" + R"(","mode":1})");
    }
}

// Task 2 is dropped and task 1 taken over before the numeric `cwd` stops the conversion. The load
// must hand on that partial state together with the message, so the dropped task is still
// reported.
TEST_F(SessionLoad, ConversionKeepsWhatItDidBeforeFailing)
{
    const SessionState state =
        load(R"({"config":{"cwd":5},"tasks":[{"id":"1","status":"done"},{"id":"2","status":"pending"}]})");
    EXPECT_EQ(state.error, SessionStore::loadFailed());
    ASSERT_EQ(state.tasks.size(), 1u);
    EXPECT_EQ(state.tasks[0].id(), JSString("1"));
    ASSERT_EQ(state.dropped.size(), 1u);
    EXPECT_EQ(state.dropped[0].id(), JSString("2"));
}

TEST_F(SessionLoad, TakenCorruptNamesGetAttemptSuffixesWithTheTimeReadAgain)
{
    folder.write("session.json.corrupt-5000", "earlier");
    folder.write("session.json.corrupt-5000-2", "earlier");
    // One time for each attempt. The first finds `corrupt-5000` taken, the second finds
    // `corrupt-5000-2` taken, and the third reads 5001 and writes `corrupt-5001-3`.
    runtime.times = {5000, 5000, 5001};
    const SessionState state = load("null");
    EXPECT_EQ(state.error, SessionStore::loadFailed());
    EXPECT_EQ(folder.read("session.json.corrupt-5001-3"), "null");
    EXPECT_EQ(folder.read("session.json.corrupt-5000"), "earlier");
    // Two earlier files plus the new one; neither of the earlier ones was replaced.
    EXPECT_EQ(copies().size(), 3u);
}

TEST_F(SessionLoad, UnreadableFileIsKeptAndNotCopied)
{
    // A folder in place of the file exists but cannot be read as one, which must be told apart
    // from a missing file. With no bytes to copy, the only way to lose nothing is to keep what is
    // there.
    std::filesystem::create_directory(folder / "session.json");
    const SessionState state = loadAgain();
    EXPECT_EQ(state.error, SessionStore::loadFailedKept());
    EXPECT_TRUE(state.keepFile);
    EXPECT_TRUE(state.projects.empty());
    EXPECT_TRUE(state.tasks.empty());
    EXPECT_TRUE(copies().empty());
}

TEST_F(SessionLoad, FileWhoseCopyFailsIsKept)
{
    // Broken content and, separately, repairable projects: both need a copy before any save.
    const std::string padding(2000, ' ');
    // Spaces after a JSON value are legal, so the padding changes the size but not how either text
    // parses. It takes the file well past the 100 bytes allowed below, which makes the copy fail.
    for (const std::string& content :
         {"null" + padding, R"({"projects":[null,{"id":"a","cwd":"/w/a"}],"tasks":[]})" + padding}) {
        SCOPED_TRACE(content.substr(0, 40));
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        sink->lines.clear();
        folder.write("session.json", content);
        SessionState state;
        {
            // Set only after the session file is written, which is itself larger than the limit,
            // and lifted by the end of the block before the checks run.
            FileSizeLimit limit(100);
            store.migrate(state, &files);
        }
        EXPECT_TRUE(state.keepFile);
        EXPECT_EQ(state.error, SessionStore::loadFailedKept());
        // A copy that broke off must not remain under a backup name, where it would look complete.
        EXPECT_TRUE(copies().empty());
        EXPECT_EQ(folder.read("session.json"), content);
        ASSERT_EQ(sink->lines.size(), 1u);
        EXPECT_EQ(sink->lines[0]["op"], JSValue("copyFile"));
        EXPECT_EQ(sink->lines[0]["path"], JSValue(folder / "session.json"));
        EXPECT_EQ(sink->lines[0]["error"]["code"], JSValue("EIO"));
    }
}

} // namespace
