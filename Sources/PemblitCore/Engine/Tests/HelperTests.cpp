// The line endpoint on a manual loop over the engine's fakes: line cutting, dispatch, the
// lines it writes, failures that must not end the helper, start and close.

#include "PemblitCore/Engine/Helper.h"
#include "PemblitCore/Engine/Tests/EngineTestSupport.h"
#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace pemblit::testing {
namespace {

class HelperEndpoint : public ::testing::Test {
protected:
    HelperEndpoint()
        : loop(1000), codex(std::make_shared<FakeCodex>(loop)), claude(std::make_shared<FakeClaude>(loop)),
          voice(std::make_shared<FakeVoice>(loop))
    {
        loop.uncaughtException = [this](std::exception_ptr error) {
            uncaught.push_back(Engine::message(error).utf8());
        };
    }

    ~HelperEndpoint() override
    {
        loop.runUntilIdle();
        helper.reset();
        loop.runUntilIdle();
    }

    Helper& make(std::shared_ptr<HelperTranscript> recorder = nullptr, std::string directory = "")
    {
        Engine::Options options;
        options.files = std::make_shared<HelperFiles>(loop);
        auto engine = std::make_unique<Engine>(JSString(directory.empty() ? data.path : directory), loop,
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
        make(std::move(recorder));
        helper->start([this] { ++readings; });
        loop.runUntilIdle();
        output.clear();
        return *helper;
    }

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
    std::string lastError() const
    {
        std::string text = "(no state)";
        for (const JSValue& event : events())
            if (event["type"].jsString() == JSString("state"))
                text = event["state"]["error"].jsString().utf8();
        return text;
    }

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

JSValue element(const JSValue& array, size_t index)
{
    const JSArray* elements = array.arrayValue();
    return elements && index < elements->size() ? (*elements)[index] : JSValue();
}

// The "in" lines of a transcript show exactly the lines the endpoint cut.
std::vector<std::string> recordedLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(readText(path));
    for (std::string text; std::getline(in, text);) {
        const JSValue line = JSON::parse(std::string_view(text));
        if (line["k"].jsString() == JSString("in")) lines.push_back(line["line"].jsString().utf8());
    }
    return lines;
}

TEST_F(HelperEndpoint, CutsLinesAcrossChunks)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool end;
        std::vector<std::string> lines;
    };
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
        TempDir folder;
        auto recorder = HelperTranscript::open(folder / "transcript.jsonl", true, loop);
        ASSERT_TRUE(recorder);
        started(recorder);
        for (const std::string& chunk : c.chunks)
            send(chunk);
        if (c.end) {
            helper->inputEnded();
            loop.runUntilIdle();
        }
        EXPECT_EQ(recordedLines(folder / "transcript.jsonl"), c.lines);
        helper.reset();
        loop.runUntilIdle();
    }
}

TEST_F(HelperEndpoint, BadLinesShowTheirErrorAndTheHelperGoesOn)
{
    struct Case {
        const char* line;
        const char* error; // nullptr: ignored, nothing written
    };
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
    started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        output.clear();
        send(std::string(c.line) + "\n");
        if (c.error) {
            EXPECT_EQ(kinds(), std::vector<std::string>{"state"});
            EXPECT_EQ(lastError(), c.error);
        } else {
            EXPECT_TRUE(output.empty());
        }
    }
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(uncaught.empty());
    EXPECT_FALSE(helper->closing());

    // Still serving.
    output.clear();
    send("{\"type\":\"dismissError\"}\n");
    EXPECT_EQ(kinds(), std::vector<std::string>{"state"});
    EXPECT_EQ(lastError(), "");
}

TEST_F(HelperEndpoint, ConfigureAnswersWithItsOutcome)
{
    started();
    send(R"({"type":"configure","config":{"codingModel":"m1"}})"
         "\n");
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(JSON::stringifyUTF8(events().back()),
              R"({"type":"projectConnected","config":{"codingModel":"m1"}})");

    output.clear();
    send(R"({"type":"configure","config":null})"
         "\n");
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
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "projectConnectionFailed"), 0);

    TempDir project;
    output.clear();
    send(R"({"type":"addProject","cwd":")" + project.path + "\"}\n");
    ASSERT_EQ(helper->engine().projects.size(), 1u);
    const JSValue id = (*helper->engine().projects[0])["id"];
    const JSValue last = events().back();
    EXPECT_EQ(element(last["state"]["projects"], 0)["cwd"].jsString().utf8(), project.path);

    output.clear();
    send(R"({"type":"taskDetails","id":"unknown"})"
         "\n");
    EXPECT_EQ(output, std::vector<std::string>{"{\"type\":\"taskDetails\",\"details\":null}\n"});

    output.clear();
    send(R"({"type":"setReview","on":"yes"})"
         "\n"
         R"({"type":"setReview","on":true})"
         "\n");
    EXPECT_TRUE(helper->engine().review);
    EXPECT_TRUE(output.empty());
    // Only the boolean true turns it on.
    send(R"({"type":"setReview","on":"yes"})"
         "\n");
    EXPECT_FALSE(helper->engine().review);
    EXPECT_TRUE(output.empty());

    output.clear();
    send(R"({"type":"removeProject","id":)" + JSON::stringifyUTF8(id) + "}\n");
    EXPECT_TRUE(helper->engine().projects.empty());
    EXPECT_EQ(kinds().front(), "state");
    EXPECT_TRUE(exits.empty());
}

TEST_F(HelperEndpoint, EngineEventsBecomeLines)
{
    started();
    Engine& engine = helper->engine();
    engine.emit(EngineEvent::audioStart(JSValue()));
    engine.emit(EngineEvent::audioStop("r1"));
    engine.emit(EngineEvent::marks("a", true));
    engine.emit(EngineEvent::marksHeld("b"));
    engine.emit(EngineEvent::suggestions({"/p/one", "/p/two"}));
    engine.emit(EngineEvent::agents(JSObject{{"codex", "ready"}}));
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
    helper->emit("state", JSObject{{"a", 1}, {"type", "other"}});
    EXPECT_EQ(output, std::vector<std::string>{"{\"type\":\"other\",\"a\":1}\n"});
}

TEST_F(HelperEndpoint, ReadsOnlyAfterTheLoad)
{
    make();
    helper->start([this] { ++readings; });
    EXPECT_EQ(readings, 0);
    loop.runUntilIdle();
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(kinds().front(), "state");
}

TEST_F(HelperEndpoint, FailedLoadIsUncaughtAndNothingIsRead)
{
    writeText(data / "file", "x");
    make(nullptr, data / "file" + "/Pemblit");
    helper->start([this] { ++readings; });
    loop.runUntilIdle();
    EXPECT_EQ(readings, 0);
    ASSERT_EQ(uncaught.size(), 1u);
    EXPECT_NE(uncaught[0].find("ENOTDIR"), std::string::npos) << uncaught[0];
}

TEST_F(HelperEndpoint, EndOfInputHandlesTheLastLineThenClosesOnce)
{
    TempDir project;
    started();
    send(R"({"type":"addProject","cwd":")" + project.path + "\"}");
    EXPECT_TRUE(helper->engine().projects.empty());
    helper->inputEnded();
    helper->close();
    loop.runUntilIdle();
    helper->inputEnded();
    loop.runUntilIdle();
    EXPECT_EQ(helper->engine().projects.size(), 1u);
    EXPECT_EQ(exits, std::vector<int32_t>{0});
    EXPECT_TRUE(codex->closed);
    // The close saved the project.
    const std::string session = readText(data / "session.json");
    const JSValue saved = JSON::parse(std::string_view(session));
    EXPECT_EQ(element(saved["projects"], 0)["cwd"].jsString().utf8(), project.path);
}

TEST_F(HelperEndpoint, CloseWaitsBoundedlyForMessagesInProgress)
{
    TempDir project;
    started();
    send(R"({"type":"addProject","cwd":")" + project.path + "\"}\n");
    ASSERT_EQ(helper->engine().projects.size(), 1u);
    // The agent never answers, so this configure stays in progress.
    codex->startResult = JSPromise<void>(loop);
    send(R"({"type":"configure","config":{"codingModel":"slow"}})"
         "\n");
    helper->inputEnded();
    loop.runUntilIdle();
    loop.advance(loop.now() + Helper::closeWait - 1);
    EXPECT_TRUE(exits.empty());
    EXPECT_FALSE(codex->closed);
    loop.advance(loop.now() + 1);
    loop.runUntilIdle();
    EXPECT_EQ(exits, std::vector<int32_t>{0});
    const std::string session = readText(data / "session.json");
    EXPECT_EQ(JSON::parse(std::string_view(session))["config"]["codingModel"].jsString().utf8(), "slow");
}

} // namespace
} // namespace pemblit::testing
