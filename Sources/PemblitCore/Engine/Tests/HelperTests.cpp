// The line endpoint on a manual loop over the engine's fakes: line cutting, dispatch, the
// lines it writes, failures that must not end the helper, start and close.

#include "PemblitCore/Engine/Helper.h"
#include "PemblitCore/Engine/Tests/EngineTestSupport.h"
#include "PemblitCore/Engine/Tests/EngineVoiceScript.h"
#include "PemblitCore/Models/AppMessage.h"
#include "PemblitCore/JS/JSON.h"
#include "Support/JSONLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

namespace pemblit::testing {
namespace {

// The engine's project of that id, or none.
Engine::Ref projectOf(Engine& engine, const JSValue& id)
{
    for (const Engine::Ref& project : probe(engine).projects)
        if (EngineRules::sameId((*project)["id"], id)) return project;
    return nullptr;
}

// Runs a `Helper` in the test's own thread: bytes go in through `send`, written lines land in
// `output`, and exit codes land in `exits` instead of ending the process. The agents and the voice
// are fakes that a test can replace before it calls `make`.
class HelperEndpoint : public ::testing::Test {
protected:
    HelperEndpoint()
        : loop(1000), codex(std::make_shared<FakeCodex>(loop)), claude(std::make_shared<FakeClaude>(loop)),
          voice(std::make_shared<FakeVoice>(loop))
    {
        // An exception that escapes a loop job is kept as text, so a test can check that there was
        // none or which one it was.
        loop.uncaughtException = [this](std::exception_ptr error) {
            uncaught.push_back(Engine::message(error).utf8());
        };
    }

    ~HelperEndpoint() override
    {
        // Work still queued may refer to the helper, so it runs before the helper goes; the second
        // run handles what the helper's end has queued.
        loop.runUntilIdle();
        // Members are destroyed in reverse order, so `output` and `exits` would go before
        // `helper`. Dropping it here keeps the targets of its callbacks alive for as long as it
        // exists.
        helper.reset();
        loop.runUntilIdle();
    }

    // Builds a helper but does not start it. Without a directory the engine uses the fixture's
    // temporary folder. A second call replaces the first helper.
    Helper& make(std::shared_ptr<HelperTranscript> recorder = nullptr, std::string directory = "")
    {
        Engine::Options options = testOptions(loop, nullptr);
        auto engine = std::make_unique<Engine>(JSString(directory.empty() ? data.path() : directory), loop,
                                               codex, claude, voice, options);
        helper = std::make_unique<Helper>(
            std::move(engine), std::move(recorder),
            [this](const JSString& line) { output.push_back(line.utf8()); },
            [this](int32_t status) { exits.push_back(status); });
        return *helper;
    }

    // A started helper whose input is open.
    Helper& started(std::shared_ptr<HelperTranscript> recorder = nullptr)
    {
        // Runs the load to its end and drops the lines it wrote, so a test sees only the answers
        // to its own input.
        make(std::move(recorder));
        helper->start([this] { ++readings; });
        loop.runUntilIdle();
        output.clear();
        return *helper;
    }

    // Passes the bytes on as they are. No line end is added, so text without one stays in the
    // helper until more input or the end of input arrives.
    void send(const std::string& bytes)
    {
        helper->input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        loop.runUntilIdle();
    }

    // The output lines as parsed objects.
    std::vector<JSValue> events() const
    {
        std::vector<JSValue> list;
        for (const std::string& line : output) {
            // A written line carries its own line feed, which is cut off before parsing.
            EXPECT_EQ(line.back(), '\n');
            list.push_back(JSON::parse(std::string_view(line.data(), line.size() - 1)));
        }
        return list;
    }
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> list;
        for (const JSValue& event : events())
            list.push_back(event["type"].jsString().utf8());
        return list;
    }
    // Takes the error from the latest state line. "(no state)" tells a missing state line apart
    // from a state whose error is empty.
    std::string lastError() const
    {
        std::string text = "(no state)";
        for (const JSValue& event : events())
            if (event["type"].jsString() == JSString("state"))
                text = event["state"]["error"].jsString().utf8();
        return text;
    }

    // Declared first and so destroyed last, because the fakes and the engine keep using it.
    JSLoop loop;
    std::shared_ptr<FakeCodex> codex;
    std::shared_ptr<FakeClaude> claude;
    std::shared_ptr<FakeVoice> voice;
    TempDir data;
    std::unique_ptr<Helper> helper;
    std::vector<std::string> output;
    std::vector<int32_t> exits;
    std::vector<std::string> uncaught;
    int readings = 0;
};

using testsupport::JSONLog;

JSValue element(const JSValue& array, size_t index) { return JSONLog::element(array, index); }

// The "in" lines of a transcript show exactly the lines the endpoint cut.
std::vector<std::string> recordedLines(const std::string& path)
{
    // The transcript holds other kinds of entries as well; those are skipped.
    std::vector<std::string> lines;
    for (const JSValue& line : testsupport::JSONLog::read(path))
        if (line["k"].jsString() == JSString("in")) lines.push_back(line["line"].jsString().utf8());
    return lines;
}

// CR, LF and CR LF each end one line, wherever the chunks happen to be split. The recorder writes
// down each line as it was cut, before its content matters, so the texts need not be valid
// messages.
TEST_F(HelperEndpoint, CutsLinesAcrossChunks)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool end;
        std::vector<std::string> lines;
    };
    // In the first case the CR already ends "a", so the LF that opens the next chunk belongs to
    // the same ending and adds no empty line. CR CR LF gives two lines, one for the lone CR and
    // one for the pair. A final CR ends "y" without waiting for another byte.
    const std::vector<Case> cases = {
        {"CR then LF in the next chunk", {"a\r", "\nb\n"}, false, {"a", "b"}},
        {"two line feeds", {"\n\n"}, false, {"", ""}},
        {"CR CR LF", {"\r\r\n"}, false, {"", ""}},
        {"CR LF inside one chunk", {"x\r\ny\r"}, false, {"x", "y"}},
        {"CR line then an LF line in one chunk", {"42\r\"a\"\n7\n"}, false, {"42", "\"a\"", "7"}},
        {"line across three chunks", {"ab", "cd", "e\n"}, false, {"abcde"}},
        {"last line ended by the end of input", {"p\nq"}, true, {"p", "q"}},
        {"split multi-byte character", {"\xc3", "\xa9\n"}, false, {"\xc3\xa9"}},
        {"ill-formed byte becomes U+FFFD", {"\"a\xff\"\n"}, false, {"\"a\xef\xbf\xbd\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case records into its own folder, so no lines of an earlier case are read back.
        TempDir folder;
        auto recorder = HelperTranscript::open(folder / "transcript.jsonl", true, loop);
        ASSERT_TRUE(recorder);
        started(recorder);
        for (const std::string& chunk : c.chunks)
            send(chunk);
        // Only the end of input can finish a line that has no terminator, such as "q".
        if (c.end) {
            helper->inputEnded();
            loop.runUntilIdle();
        }
        // Read while the helper still exists, so the entries must already be in the file without a
        // close.
        EXPECT_EQ(recordedLines(folder / "transcript.jsonl"), c.lines);
        // The helper shares the recorder, which writes into `folder`; it has to go before that
        // folder is removed at the end of the pass.
        helper.reset();
        loop.runUntilIdle();
    }
}

// Three outcomes are told apart: text that is not JSON, the value null, whose `type` cannot be
// read, and valid JSON that names no known kind. The first two are shown as an error, the last is
// ignored.
TEST_F(HelperEndpoint, BadLinesShowTheirErrorAndTheHelperGoesOn)
{
    struct Case {
        const char* line;
        const char* error; // nullptr: ignored, nothing written
    };
    // The kind is matched exactly, so "Configure" with a capital is as unknown as a number. An
    // empty line is not JSON and is therefore an error.
    const std::vector<Case> cases = {
        {"null", "Cannot read properties of null (reading 'type')"},
        {"not json", "Invalid app message"},
        {"", "Invalid app message"},
        {"{\"type\":", "Invalid app message"},
        {"[1]", nullptr},
        {"42", nullptr},
        {"\"selectProject\"", nullptr},
        {"{\"type\":7}", nullptr},
        {"{\"type\":\"Configure\"}", nullptr},
        {"{\"id\":\"x\"}", nullptr},
    };
    // One helper takes all the lines, so each case also shows that the one before did no lasting
    // harm.
    started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        output.clear();
        send(std::string(c.line) + "\n");
        if (c.error) {
            EXPECT_EQ(kinds(), std::vector<std::string>{"state"});
            EXPECT_EQ(lastError(), c.error);
        } else {
            // Not even a state line is written for an ignored message.
            EXPECT_TRUE(output.empty());
        }
    }
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(uncaught.empty());
    EXPECT_FALSE(helper->closing());

    // Still serving.
    output.clear();
    // The last error shown is still set, since ignored lines leave it alone; a working helper
    // clears it and writes the new state.
    send("{\"type\":\"dismissError\"}\n");
    EXPECT_EQ(kinds(), std::vector<std::string>{"state"});
    EXPECT_EQ(lastError(), "");
}

TEST_F(HelperEndpoint, ConfigureAnswersWithItsOutcome)
{
    started();
    // A raw string cannot contain an escape, so the line feed that ends the message is a second
    // literal joined to it.
    send(R"({"type":"configure","config":{"codingModel":"m1"}})"
         "\n");
    ASSERT_FALSE(events().empty());
    // The answer comes after any state lines and repeats the configuration it was given.
    EXPECT_EQ(JSON::stringifyUTF8(events().back()),
              R"({"type":"projectConnected","config":{"codingModel":"m1"}})");

    output.clear();
    send(R"({"type":"configure","config":null})"
         "\n");
    // The state with the error comes before the failure line, which carries no text of its own.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"state", "projectConnectionFailed"}));
    EXPECT_EQ(lastError(), "Cannot read properties of null (reading 'codingModel')");
    EXPECT_EQ(output.back(), "{\"type\":\"projectConnectionFailed\"}\n");
}

TEST_F(HelperEndpoint, OperationsAndTheirFailures)
{
    started();
    send(R"({"type":"addProject","cwd":"relative/folder"})"
         "\n");
    EXPECT_EQ(lastError(), "Choose a project folder.");
    const std::vector<std::string> seen = kinds();
    // A refused folder is an ordinary error; the connection failure line must not appear for it.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "projectConnectionFailed"), 0);

    TempDir project;
    output.clear();
    // The path is placed in the JSON unescaped, which works as long as the temporary folder's name
    // has no quote or backslash.
    send(R"({"type":"addProject","cwd":")" + project.path() + "\"}\n");
    ASSERT_EQ(probe(helper->engine()).projects.size(), 1u);
    const JSValue id = (*probe(helper->engine()).projects[0])["id"];
    const JSValue last = events().back();
    EXPECT_EQ(element(last["state"]["projects"], 0)["cwd"].jsString().utf8(), project.path());

    output.clear();
    send(R"({"type":"taskDetails","id":"unknown"})"
         "\n");
    // An unknown id is answered with null details, so the asker gets a reply and not an error.
    EXPECT_EQ(output, std::vector<std::string>{"{\"type\":\"taskDetails\",\"details\":null}\n"});

    output.clear();
    // Both lines arrive in one chunk and are handled in order, so the second decides the result.
    // Neither writes a state line.
    send(R"({"type":"setReview","on":"yes"})"
         "\n"
         R"({"type":"setReview","on":true})"
         "\n");
    EXPECT_TRUE(probe(helper->engine()).review);
    EXPECT_TRUE(output.empty());
    // Only the boolean true turns it on.
    send(R"({"type":"setReview","on":"yes"})"
         "\n");
    EXPECT_FALSE(probe(helper->engine()).review);
    EXPECT_TRUE(output.empty());

    output.clear();
    // The id is written as JSON, which adds whatever quotes its type needs.
    send(R"({"type":"removeProject","id":)" + JSON::stringifyUTF8(id) + "}\n");
    EXPECT_TRUE(probe(helper->engine()).projects.empty());
    EXPECT_EQ(kinds().front(), "state");
    EXPECT_TRUE(exits.empty());
}

// Events are raised directly on the engine to check their written form. The names differ in
// places: `marks` becomes "marksSettled" and `marksHeld` becomes "marksPending". An undefined id
// leaves the key out altogether.
TEST_F(HelperEndpoint, EngineEventsBecomeLines)
{
    started();
    Engine& engine = helper->engine();
    probe(engine).emit(EngineEvent::audioStart(JSValue()));
    probe(engine).emit(EngineEvent::audioStop("r1"));
    probe(engine).emit(EngineEvent::marks("a", true));
    probe(engine).emit(EngineEvent::marksHeld("b"));
    probe(engine).emit(EngineEvent::suggestions({"/p/one", "/p/two"}));
    probe(engine).emit(EngineEvent::agents(JSObject{{"codex", "ready"}}));
    EXPECT_EQ(output, (std::vector<std::string>{
                          "{\"type\":\"audioStart\"}\n",
                          "{\"type\":\"audioStop\",\"id\":\"r1\"}\n",
                          "{\"type\":\"marksSettled\",\"id\":\"a\",\"committed\":true}\n",
                          "{\"type\":\"marksPending\",\"id\":\"b\"}\n",
                          "{\"type\":\"suggestions\",\"projects\":[\"/p/one\",\"/p/two\"]}\n",
                          "{\"type\":\"agents\",\"agents\":{\"codex\":\"ready\"}}\n",
                      }));
    // "type" stays first even when the payload carries one.
    output.clear();
    // The payload's "type" replaces the value but not the position, so the line starts with
    // "other" and then has "a".
    helper->emit("state", JSObject{{"a", 1}, {"type", "other"}});
    EXPECT_EQ(output, std::vector<std::string>{"{\"type\":\"other\",\"a\":1}\n"});
}

// Input is asked for through the callback given to `start`, once, after the saved data is loaded;
// a message handled sooner would meet an engine without its projects.
TEST_F(HelperEndpoint, ReadsOnlyAfterTheLoad)
{
    make();
    helper->start([this] { ++readings; });
    // `start` returns before the load is done, so nothing may have been asked for yet.
    EXPECT_EQ(readings, 0);
    loop.runUntilIdle();
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(kinds().front(), "state");
}

TEST_F(HelperEndpoint, FailedLoadIsUncaughtAndNothingIsRead)
{
    writeText(data / "file", "x");
    // `/` binds tighter than `+`, so this is the path of the file with "/Pemblit" added. A folder
    // cannot exist below a regular file, and the load fails with ENOTDIR.
    make(nullptr, data / "file" + "/Pemblit");
    helper->start([this] { ++readings; });
    loop.runUntilIdle();
    // The callback is what opens the input, so a failed load leaves it unread.
    EXPECT_EQ(readings, 0);
    // Stops here if the list is empty, because the next line reads its first entry.
    ASSERT_EQ(uncaught.size(), 1u);
    EXPECT_NE(uncaught[0].find("ENOTDIR"), std::string::npos) << uncaught[0];
}

// The closing steps may be requested more than once and in any mix; the exit must still be
// reported a single time.
TEST_F(HelperEndpoint, EndOfInputHandlesTheLastLineThenClosesOnce)
{
    TempDir project;
    started();
    // No line feed follows, so the message stays in the buffer and the project does not exist yet.
    send(R"({"type":"addProject","cwd":")" + project.path() + "\"}");
    EXPECT_TRUE(probe(helper->engine()).projects.empty());
    helper->inputEnded();
    // Called while the close begun by `inputEnded` is still under way; it must neither start a
    // second close nor lose the last line.
    helper->close();
    loop.runUntilIdle();
    // Comes after the exit and must change nothing.
    helper->inputEnded();
    loop.runUntilIdle();
    EXPECT_EQ(probe(helper->engine()).projects.size(), 1u);
    EXPECT_EQ(exits, std::vector<int32_t>{0});
    EXPECT_TRUE(codex->closed);
    // The close saved the project.
    const std::string session = readText(data / "session.json");
    const JSValue saved = JSON::parse(std::string_view(session));
    EXPECT_EQ(element(saved["projects"], 0)["cwd"].jsString().utf8(), project.path());
}

// Closing waits for unfinished messages, but no longer than `closeWait`, so an agent that hangs
// cannot keep the process alive.
TEST_F(HelperEndpoint, CloseWaitsBoundedlyForMessagesInProgress)
{
    TempDir project;
    started();
    send(R"({"type":"addProject","cwd":")" + project.path() + "\"}\n");
    ASSERT_EQ(probe(helper->engine()).projects.size(), 1u);
    // The agent never answers, so this configure stays in progress.
    codex->startResult = JSPromise<void>(loop);
    send(R"({"type":"configure","config":{"codingModel":"slow"}})"
         "\n");
    helper->inputEnded();
    loop.runUntilIdle();
    // `advance` takes a point in time, not a length. One millisecond before the limit nothing has
    // closed; the next millisecond completes the wait.
    loop.advance(loop.now() + Helper::closeWait - 1);
    EXPECT_TRUE(exits.empty());
    EXPECT_FALSE(codex->closed);
    loop.advance(loop.now() + 1);
    loop.runUntilIdle();
    EXPECT_EQ(exits, std::vector<int32_t>{0});
    const std::string session = readText(data / "session.json");
    // The configuration is saved although the agent did not answer, so it is there at the next
    // start.
    EXPECT_EQ(JSON::parse(std::string_view(session))["config"]["codingModel"].jsString().utf8(), "slow");
}

// A check in progress when the input ends finishes without starting another check or a
// connection: nothing the helper starts then could outlive it.
TEST_F(HelperEndpoint, NoCheckStartsOnceClosingBegan)
{
    TempDir project;
    started();
    send(R"({"type":"addProject","cwd":")" + project.path() + "\"}\n");
    // With no connection, an agent found ready could lead to one; that is what the zero starts at
    // the end rule out.
    probe(helper->engine()).connected = false;
    // Loading and adding the project may have raised these counters, and the checks below are
    // about the closing phase alone.
    claude->statusChecks = codex->starts = 0;
    JSPromise<AgentStatus> login(loop);
    codex->heldLogin = login;
    send(R"({"type":"checkAgents"})"
         "\n");
    helper->inputEnded();
    loop.runUntilIdle();
    EXPECT_TRUE(exits.empty()) << "the check in progress is waited for";
    // The answer says that Codex is ready, which leaves nothing but the closing itself to hold
    // back the next steps.
    login.resolve(AgentStatus::ready());
    loop.runUntilIdle();
    // The clock has not moved, so the exit follows from the finished check and not from the time
    // limit.
    EXPECT_EQ(exits, std::vector<int32_t>{0});
    EXPECT_EQ(codex->loginChecks, 1);
    EXPECT_EQ(claude->statusChecks, 0);
    EXPECT_EQ(codex->starts, 0);
}

} // namespace
// A scripted voice that also keeps the audio it is handed.
class AudioVoice : public ScriptedVoice {
public:
    using ScriptedVoice::ScriptedVoice;
    // Keeps the data as the text it came in, so a test can compare it with the message.
    void append(const JSValue& data) override { audio.push_back(data.jsString().utf8()); }
    std::vector<std::string> audio;
};

// Every kind of message, each sent as a line to a fresh started helper whose engine has two
// projects ("a" selected), a key, a finished task "done1" and a held task "held1" counting
// down: the line must reach the engine operation of its kind.
TEST_F(HelperEndpoint, EveryMessageKindReachesItsOperation)
{
    // What a case may touch. The pointers do not own anything and are valid for one pass of the
    // loop below, until the next pass drops its helper.
    struct World {
        Engine* engine;
        AudioVoice* voice;
        JSValue a, b;
        std::string otherFolder;
    };
    struct Case {
        AppMessage::Kind kind;
        // The line; "$A" and "$B" stand for the projects' ids, "$DIR" for a third folder.
        std::string line;
        // Runs before the message is sent and may be empty; `verify` runs after the loop has gone
        // idle.
        std::function<void(World&)> arrange;
        std::function<void(World&)> verify;
    };
    const auto has = [this](const char* kind) {
        const std::vector<std::string> seen = kinds();
        return std::find(seen.begin(), seen.end(), kind) != seen.end();
    };
    // Returns null once a task is gone, which the cases use to check removal.
    const auto find = [](Engine& engine, const char* id) -> Engine::Ref {
        for (const Engine::Ref& task : probe(engine).tasks)
            if ((*task)["id"].jsString() == JSString(id)) return task;
        return nullptr;
    };
    // Opens request "r1", which the voice messages below name or rely on.
    const auto listening = [](World& w) {
        w.engine->startListening(JSValue("r1"), true);
    };
    // One field without a trailing comma, shared by the screen and mark lines, which add the rest
    // around it.
    const std::string png = R"("data":"iVBORw0KGgo=")";

    using K = AppMessage::Kind;
    const std::vector<Case> cases = {
        {K::configure,
         R"({"type":"configure","config":{"codingModel":"m9"}})",
         {},
         [&](World&) { EXPECT_TRUE(has("projectConnected")); }},
        {K::setKey,
         R"({"type":"setKey","key":"sk-other"})",
         {},
         [](World& w) { EXPECT_EQ(text(probe(*w.engine).key), "sk-other"); }},
        {K::addProject,
         R"({"type":"addProject","cwd":"$DIR"})",
         {},
         [](World& w) { EXPECT_EQ(probe(*w.engine).projects.size(), 3u); }},
        {K::removeProject,
         R"({"type":"removeProject","id":$B})",
         {},
         [](World& w) { EXPECT_FALSE(projectOf(*w.engine, w.b)); }},
        {K::clearEdits,
         R"({"type":"clearEdits","id":$A})",
         {},
         [&](World& w) {
             // Clearing removes the finished task and leaves the one that is still waiting.
             EXPECT_FALSE(find(*w.engine, "done1"));
             EXPECT_TRUE(find(*w.engine, "held1"));
         }},
        {K::selectProject,
         R"({"type":"selectProject","id":$B})",
         {},
         [](World& w) { EXPECT_TRUE(probe(*w.engine).activeProjectId.strictEquals(w.b)); }},
        {K::taskDetails,
         R"({"type":"taskDetails","id":"done1"})",
         {},
         [this](World&) {
             ASSERT_FALSE(events().empty());
             EXPECT_EQ(text(events().back()["details"]["id"]), "done1");
         }},
        {K::deleteTask,
         R"({"type":"deleteTask","id":"done1"})",
         {},
         [&](World& w) { EXPECT_FALSE(find(*w.engine, "done1")); }},
        {K::approveTask,
         R"({"type":"approveTask","id":"held1"})",
         {},
         [&](World& w) { EXPECT_NE(text((*find(*w.engine, "held1"))["status"]), "pending"); }},
        {K::cancelTask,
         R"({"type":"cancelTask","id":"held1"})",
         {},
         [&](World& w) {
             EXPECT_FALSE(find(*w.engine, "held1"));
             // A canceled task moves to `canceled` and is not thrown away, which is what lets
             // `restoreTask` bring it back.
             EXPECT_TRUE(probe(*w.engine).canceled.get(JSValue("held1")).has_value());
         }},
        {K::restoreTask, R"({"type":"restoreTask","id":"held1"})",
         [](World& w) { w.engine->cancelTask(JSValue("held1")); },
         [&](World& w) { EXPECT_TRUE(find(*w.engine, "held1")); }},
        {K::pauseTask,
         R"({"type":"pauseTask","id":"held1"})",
         {},
         [&](World& w) {
             // Compares with a boolean true, so a merely truthy value would not pass.
             EXPECT_EQ((*find(*w.engine, "held1"))["paused"].boolValue(), std::optional<bool>(true));
         }},
        {K::resumeTask, R"({"type":"resumeTask","id":"held1"})",
         [](World& w) { w.engine->pauseTask(JSValue("held1")); },
         [&](World& w) {
             const Engine::Ref task = find(*w.engine, "held1");
             // Resuming removes the field instead of setting it to false, and sets a new sending
             // time.
             EXPECT_TRUE((*task)["paused"].isUndefined());
             EXPECT_TRUE((*task)["sendsAt"].isNumber());
         }},
        {K::setReview,
         R"({"type":"setReview","on":true})",
         {},
         [](World& w) { EXPECT_TRUE(probe(*w.engine).review); }},
        {K::connect,
         R"({"type":"connect"})",
         {},
         [this](World& w) {
             // The counter was put back to 0 just before the message, so this counts the start it
             // caused.
             EXPECT_EQ(codex->starts, 1);
             EXPECT_TRUE(probe(*w.engine).connected);
         }},
        {K::models, R"({"type":"models"})", [](World& w) { probe(*w.engine).connected = true; },
         [this](World&) { EXPECT_EQ(codex->requests, std::vector<JSString>{JSString("model/list")}); }},
        {K::dismissError, R"({"type":"dismissError"})", [](World& w) { w.engine->report(std::make_exception_ptr(JSError("old"))); },
         [&](World& w) {
             EXPECT_EQ(w.engine->error().utf8(), "");
             EXPECT_TRUE(has("state"));
         }},
        {K::setProjectAgent,
         R"({"type":"setProjectAgent","id":$A,"agent":{"agent":"claude"}})",
         {},
         [](World& w) { EXPECT_EQ(text((*projectOf(*w.engine, w.a))["agent"]["agent"]), "claude"); }},
        {K::listen,
         R"({"type":"listen","id":"r1","pushToTalk":true})",
         {},
         [&](World& w) {
             EXPECT_TRUE(probe(*w.engine).listening);
             EXPECT_TRUE(probe(*w.engine).pushToTalk);
             EXPECT_TRUE(has("audioStart"));
         }},
        {K::stop, R"({"type":"stop","id":"r1","marks":0})", listening,
         [&](World& w) {
             // With no marks announced there is nothing to wait for, so the request ends at once.
             EXPECT_FALSE(probe(*w.engine).voiceRequest);
             EXPECT_TRUE(has("audioStop"));
         }},
        {K::speechStart, R"({"type":"speechStart","id":"r1","at":1200})", listening,
         [](World& w) {
             ASSERT_TRUE(w.voice->open.has_value());
             EXPECT_EQ((*w.voice->open)["start"].toNumber(), 1200);
         }},
        {K::audio, R"({"type":"audio","data":"AAAA"})", listening,
         [](World& w) { EXPECT_EQ(w.voice->audio, std::vector<std::string>{"AAAA"}); }},
        {K::speechEnd, R"({"type":"speechEnd","id":"r1","at":1900,"lastVoicedAt":1850})",
         [&](World& w) {
             // A segment has to be open, because the scripted voice ignores a commit without one.
             listening(w);
             w.engine->beginSpeech(JSValue(1200), JSValue("r1"));
         },
         [](World& w) {
             ASSERT_EQ(w.voice->waiting.size(), 1u);
             EXPECT_EQ(w.voice->waiting[0]["end"].toNumber(), 1900);
         }},
        {K::screen, R"({"type":"screen",)" + png + R"(,"at":1000})", listening,
         [](World& w) {
             ASSERT_EQ(w.engine->contexts().size(), 1u);
             EXPECT_EQ(text(w.engine->contexts()[0]["kind"]), "screen");
         }},
        {K::mark, R"({"type":"mark",)" + png + R"(,"requestId":"r1","number":1,"at":1000})", listening,
         [](World& w) {
             ASSERT_EQ(w.engine->marks().size(), 1u);
             EXPECT_EQ(text(w.engine->marks()[0]["requestId"]), "r1");
         }},
        {K::checkAgents, R"({"type":"checkAgents"})", {}, [&](World&) { EXPECT_TRUE(has("agents")); }},
        {K::suggestProjects, R"({"type":"suggestProjects"})",
         [](World& w) {
             probe(*w.engine).codexStatus = AgentStatus::ready();
             // Stands in for the real search, so the result does not depend on the machine's
             // files.
             probe(*w.engine).findSuggestions = [](const std::vector<ProjectSuggestions::Source>&,
                                                   const std::vector<JSString>&) {
                 return std::vector<JSString>{JSString("/found")};
             };
         },
         [this](World&) {
             // The search runs off the loop; its answer comes back through it.
             while (!loop.isIdle()) {
                 loop.runUntilIdle();
                 std::this_thread::yield();
             }
             ASSERT_FALSE(events().empty());
             EXPECT_EQ(JSON::stringifyUTF8(events().back()), R"({"type":"suggestions","projects":["/found"]})");
         }},
    };

    // A set, so a kind listed twice counts once.
    std::set<AppMessage::Kind> covered;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        covered.insert(c.kind);
        SCOPED_TRACE(c.line);
        // Each case starts over in its own data folder.
        if (helper) {
            // The old helper is finished off while its own fakes are still in place.
            loop.runUntilIdle();
            helper.reset();
            loop.runUntilIdle();
        }
        // Fresh fakes start with empty records and counters. They have to be set before `make`,
        // which hands them to the engine.
        codex = std::make_shared<FakeCodex>(loop);
        // The fixture's `voice` has the base type, so this pointer is kept to reach the recorded
        // audio and segments.
        auto recording = std::make_shared<AudioVoice>(loop);
        voice = recording;
        const std::string root = data / ("case" + std::to_string(i));
        for (const char* name : {"a", "b", "c"})
            std::filesystem::create_directories(root + "/" + name);
        // Done by hand and not through `started`, which uses the shared data folder.
        make(nullptr, root + "/data");
        helper->start([] {});
        loop.runUntilIdle();
        Engine& engine = helper->engine();
        World world{&engine, recording.get(), {}, {}, root + "/c"};
        // "a" is added last and also selected explicitly below, so the cases do not depend on
        // which project an addition selects.
        for (const char* name : {"b", "a"}) {
            auto added = engine.addProject(JSValue(root + "/" + name));
            loop.runUntilIdle();
            ASSERT_TRUE(added.settled() && added.settled()->ok());
            (name[0] == 'a' ? world.a : world.b) = (*added.settled()->value())["id"];
        }
        engine.selectProject(world.a);
        engine.setKey(JSValue("sk-test"));
        // Placed directly in the list, so the tasks exist without any turn having run.
        probe(engine).tasks.push_back(
            JSRef::make(JSObject{{"id", "done1"}, {"projectId", world.a}, {"status", "done"}}));
        const Engine::Ref held =
            JSRef::make(JSObject{{"id", "held1"}, {"projectId", world.a}, {"status", "pending"}});
        probe(engine).tasks.push_back(held);
        // The countdown ends 3000 ms ahead and the clock is not advanced in this test, so the task
        // is still waiting when the message arrives.
        probe(engine).countDown(held, 3000);
        if (c.arrange) c.arrange(world);
        loop.runUntilIdle();
        // What setup and `arrange` wrote or requested is dropped, so `verify` sees the effects of
        // the message alone.
        output.clear();
        codex->requests.clear();
        codex->starts = 0;

        std::string line = c.line;
        // "$A" and "$B" become complete JSON values, quotes included, while "$DIR" is plain text
        // inside quotes that the line already has. Only the first occurrence of each is replaced.
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"$A", JSON::stringifyUTF8(world.a)},
                                          {"$B", JSON::stringifyUTF8(world.b)},
                                          {"$DIR", world.otherFolder}})
            if (const size_t at = line.find(name); at != std::string::npos) line.replace(at, name.size(), value);
        const auto message = AppMessage::parse(JSString(line));
        // Checks that the line really is of the kind it is listed under; otherwise `covered` would
        // count a kind that was not sent.
        ASSERT_TRUE(message && message->kind() == c.kind);
        send(line + "\n");
        c.verify(world);
        // A failed operation shows up in the engine's error and need not throw, so both places are
        // checked for each case.
        EXPECT_EQ(engine.error().utf8(), "");
        EXPECT_TRUE(uncaught.empty());
    }
    // The number of distinct kinds in the table. A new kind needs its own case and a higher number
    // here, since nothing else ties the table to the enum.
    EXPECT_EQ(covered.size(), 27u);
}

} // namespace pemblit::testing
