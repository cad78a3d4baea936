/*
 * Runs Codex against a fake agent, a Node script that a temporary bin folder puts on the child's
 * PATH, and checks both directions of the traffic. A scenario name picks how the fake behaves, and
 * a log file it writes shows which lines reached it. Codex reports back through callbacks that
 * fill vectors in the fixture, and the tests turn the driver's loop until the vectors or the log
 * hold what they wait for. Timeouts run on the loop's virtual clock, so no test sits through the
 * 30 seconds. The scenario has to be set before the child is spawned, because it travels in the
 * environment.
 */
#include "AgentTestSupport.h"
#include "Support/JSONLog.h"

#include "PemblitCore/Agents/Agents.h"
#include "PemblitCore/Agents/Codex.h"
#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

// Holds one Codex, its fake program and all that it reported. Without Node the tests skip, and
// TearDown still runs then, so it has to cope with a codex that was never made.
class CodexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (nodePath().empty()) GTEST_SKIP() << "node not found";
        // The script's first line names the Node binary by full path, so it starts even where the
        // child's PATH holds no node.
        bin.write("codex", "#!" + nodePath() + "\nrequire('" + fakesFolder() + "/codex.js');\n", true);
        project.write("index.html", "<h1>Hello</h1>\n");
        // Errors that escape a loop task are collected here, and TearDown demands that there were
        // none. A test that passes its own checks can therefore still fail at the end.
        driver.loop.uncaughtException = [this](std::exception_ptr error) {
            uncaught.push_back(describeError(error));
        };
        // The environment is handed over as a function, not a value: tests set the scenario after
        // this constructor has run, and the later call picks up the new name.
        codex = std::make_unique<Codex>("codex", driver.loop, spawner, [this] { return environment(); });
        codex->onEvent([this](const CoderEvent& event) { events.push_back(event); });
        codex->onAttention([this](const JSString& text) { attention.push_back(text.utf8()); });
        codex->onDisconnected([this](const JSString& text) { disconnected.push_back(text.utf8()); });
    }
    void TearDown() override
    {
        // Closing comes before the wait because a live agent would keep its child open and
        // allClosed() would not come true.
        if (codex) codex->close();
        EXPECT_TRUE(driver.until([&] { return spawner.allClosed(); }));
        EXPECT_TRUE(uncaught.empty());
    }

    SpawnOptions::Environment environment() const
    {
        // The bin folder stands first, so a bare "codex" finds the fake before any installed one.
        // The log lies in the same folder, which gives each test a fresh one.
        return {{JSString("PATH"), JSString(bin.path() + ":/usr/bin:/bin")},
                {JSString("FAKE_LOG"), JSString(bin.path() + "/log")},
                {JSString("FAKE_SCENARIO"), JSString(scenario)}};
    }
    // What the fake saw: its command lines and the lines it received, in order.
    std::vector<JSValue> log() const { return testsupport::JSONLog::parse(bin.read("log")); }
    // The log mixes start entries, which carry argv, with entries for received lines. Keeping just
    // the latter makes the indexes follow the protocol: 0 is initialize, 1 initialized, 2
    // thread/start and 3 turn/start.
    std::vector<std::string> received() const
    {
        std::vector<std::string> lines;
        for (const JSValue& entry : log())
            if (entry["received"].isString()) lines.push_back(entry["received"].jsString().utf8());
        return lines;
    }
    std::vector<std::string> methods() const
    {
        std::vector<std::string> names;
        for (const CoderEvent& event : events)
            names.push_back(event.method.jsString().utf8());
        return names;
    }
    bool sawEvent(const std::string& method) const
    {
        auto names = methods();
        return std::find(names.begin(), names.end(), method) != names.end();
    }
    JSValue openThread()
    {
        auto opened = watch(codex->open(JSString(project.path()), "gpt-fake"));
        EXPECT_TRUE(driver.until([&] { return opened->done(); }));
        EXPECT_TRUE(opened->result->ok()) << opened->error();
        return opened->result->ok() ? opened->result->value() : JSValue();
    }

    TempFolder bin, project;
    std::string scenario = "applied";
    LoopDriver driver;
    TrackingSpawner spawner;
    // Declared after the driver and the spawner it is built with, so it is destroyed before them.
    std::unique_ptr<Codex> codex;
    std::vector<CoderEvent> events;
    std::vector<std::string> attention, disconnected, uncaught;
};

TEST_F(CodexTest, CommandLineAndHandshakeLines)
{
    JSValue thread = openThread();
    EXPECT_EQ(thread, JSValue("thread-1"));
    ASSERT_EQ(spawner.spawned.size(), 1u);
    EXPECT_EQ(spawner.spawned[0].command, JSString("codex"));
    std::vector<std::string> args;
    for (const JSString& arg : spawner.spawned[0].args)
        args.push_back(arg.utf8());
    // One subcommand, 13 features with two arguments each and the web search pair make 1 + 26 + 2
    // = 29, the size checked below.
    std::vector<std::string> expected{"app-server"};
    for (const char* feature :
         {"plugins", "apps", "memories", "multi_agent", "image_generation", "goals", "browser_use",
          "computer_use", "chronicle", "hooks", "skill_search", "tool_suggest", "sleep_tool"}) {
        expected.push_back("-c");
        expected.push_back(std::string("features.") + feature + "=false");
    }
    expected.push_back("-c");
    expected.push_back("web_search=\"disabled\"");
    EXPECT_EQ(args, expected);
    EXPECT_EQ(args.size(), 29u);
    // The process gets no working folder of its own; the project's path travels in thread/start
    // instead.
    EXPECT_FALSE(spawner.spawned[0].options.cwd.has_value());

    std::vector<std::string> lines = received();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"pemblit","title":"Pemblit",)"
              R"("version":"0.1.0"},"capabilities":{"experimentalApi":false}}})");
    // A notification carries no id and uses none up, so thread/start gets id 2 right after
    // initialize's 1.
    EXPECT_EQ(lines[1], R"({"method":"initialized","params":{}})");
    // Path and instructions are pasted in unescaped, so this comparison holds just as long as
    // neither has a character that JSON must escape, such as a quote or a line feed.
    EXPECT_EQ(lines[2], R"({"id":2,"method":"thread/start","params":{"cwd":")" + project.path() +
                            R"(","ephemeral":true,"sandbox":"workspace-write","approvalPolicy":"never",)"
                            R"("developerInstructions":")" +
                            Codex::developerInstructions().utf8() + R"(","model":"gpt-fake"}})");
    EXPECT_EQ(Codex::developerInstructions().length(), 780u);
}

TEST_F(CodexTest, FullAppliedTurn)
{
    JSValue thread = openThread();
    auto started =
        watch(codex->run(thread, {InputItem::text("Say hello, edited"), InputItem::localImage("/tmp/a.png")},
                         JSString(project.path()), JSObject{{"model", "gpt-fake"}, {"effort", "low"}}));
    // The answer to turn/start and the turn's events are separate messages, so the test waits for
    // both instead of relying on their order.
    ASSERT_TRUE(driver.until([&] { return started->done() && sawEvent("turn/completed"); }));
    EXPECT_EQ(started->result->value(), JSValue("turn-1"));
    EXPECT_EQ(project.read("index.html"), "<h1>Hello, edited</h1>\n");
    EXPECT_EQ(methods(), (std::vector<std::string>{"turn/started", "turn/diff/updated", "item/completed",
                                                   "item/agentMessage/delta", "item/completed",
                                                   "thread/tokenUsage/updated", "turn/completed"}));
    // Index 4 is the second item/completed, the one after the message delta. Its text is itself
    // JSON inside a string, hence the escaped quotes.
    EXPECT_EQ(JSON::stringifyUTF8(events[4].params["item"]["text"]),
              R"("{\"outcome\":\"applied\",\"summary\":\"Edited the title.\"}")");
    // The whole line is compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(received()[3],
              R"({"id":3,"method":"turn/start","params":{"threadId":"thread-1","input":[{"type":"text",)"
              R"("text":"Say hello, edited"},{"type":"localImage","path":"/tmp/a.png"}],"cwd":")" +
                  project.path() + R"(","sandboxPolicy":{"type":"workspaceWrite","writableRoots":[")" +
                  project.path() +
                  R"("],"networkAccess":false},"approvalPolicy":"never","model":"gpt-fake","effort":"low",)"
                  R"("serviceTierForTurn":"default","outputSchema":)" +
                  JSON::stringifyUTF8(Agents::resultSchema()) + "}}");

    codex->release(thread);
    // The unsubscribe line must be in the fake's log before close() ends the session, or it might
    // not be seen there.
    ASSERT_TRUE(driver.until([&] { return received().size() == 5; }));
    EXPECT_EQ(received().back(),
              R"({"id":4,"method":"thread/unsubscribe","params":{"threadId":"thread-1"}})");
    codex->close();
    ASSERT_TRUE(driver.until([&] { return !disconnected.empty(); }));
    EXPECT_EQ(disconnected,
              std::vector<std::string>{"Coding session stopped. Reconnect the project to continue."});
}

TEST_F(CodexTest, NoChangeTurnLeavesTheProjectAlone)
{
    scenario = "noChange";
    JSValue thread = openThread();
    // With fast set the tier becomes "priority"; the full turn above leaves it out and gets
    // "default".
    codex->run(thread, {InputItem::text("Nothing")}, JSString(project.path()), JSObject{{"fast", true}});
    ASSERT_TRUE(driver.until([&] { return sawEvent("turn/completed"); }));
    EXPECT_EQ(project.read("index.html"), "<h1>Hello</h1>\n");
    EXPECT_FALSE(sawEvent("turn/diff/updated"));
    EXPECT_NE(received()[3].find(R"("serviceTierForTurn":"priority")"), std::string::npos);
}

TEST_F(CodexTest, AgentExitingMidTurnEndsTheConnectionAfterItsOutput)
{
    scenario = "exitMidTurn";
    JSValue thread = openThread();
    // Sets a current turn by hand, so that the null check further down shows the disconnect
    // clearing it.
    codex->setTurn("turn-1");
    codex->run(thread, {InputItem::text("Go")}, JSString(project.path()), JSObject());
    ASSERT_TRUE(driver.until([&] { return !disconnected.empty(); }));
    // Everything printed before the exit was delivered before the connection ended.
    EXPECT_EQ(methods(), (std::vector<std::string>{"turn/started", "item/agentMessage/delta"}));
    EXPECT_EQ(disconnected,
              std::vector<std::string>{"Coding session stopped. Reconnect the project to continue."});
    EXPECT_TRUE(codex->turn().isNull());
    auto late = watch(codex->request("model/list", JSObject(), 30000));
    // The late request fails without the clock moving, so it is refused at once and does not wait
    // for its 30000 ms.
    driver.loop.runUntilIdle();
    EXPECT_EQ(late->error(), "Coding session is not connected");
}

TEST_F(CodexTest, ServerRequestsAreRefused)
{
    scenario = "serverRequest";
    JSValue thread = openThread();
    codex->run(thread, {InputItem::text("Go")}, JSString(project.path()), JSObject());
    ASSERT_TRUE(driver.until([&] { return sawEvent("turn/completed"); }));
    EXPECT_EQ(attention,
              std::vector<std::string>{"The coding agent requested an unsupported tool or permission."});
    // The refusal repeats the server's own string id, apart from the client's numbers, and the
    // turn still completes after it.
    EXPECT_EQ(received()[4],
              R"({"id":"srv-1","error":{"code":-32601,"message":"This MVP does not grant additional )"
              R"(permissions. Stay inside the selected project."}})");
}

TEST_F(CodexTest, ResponseThatNeverComesTimesOutOnVirtualTime)
{
    scenario = "turnNeverAnswered";
    JSValue thread = openThread();
    auto started = watch(codex->run(thread, {InputItem::text("Go")}, JSString(project.path()), JSObject()));
    // The fourth line is turn/start. Waiting for it makes sure that the request has gone out
    // before the clock is moved.
    ASSERT_TRUE(driver.until([&] { return received().size() == 4; }));
    // One millisecond short of the limit nothing may happen; the next one makes 30000 and rejects.
    driver.advanceBy(29999);
    EXPECT_FALSE(started->done());
    driver.advanceBy(1);
    ASSERT_TRUE(started->done());
    EXPECT_EQ(started->error(), "Coding session timed out: turn/start");
}

TEST_F(CodexTest, HandshakeThatNeverComesRejectsStart)
{
    scenario = "silent";
    auto start = watch(codex->start());
    // The second start() succeeds while the first still waits for its handshake, and it spawns no
    // second process.
    auto again = watch(codex->start());
    ASSERT_TRUE(driver.until([&] { return again->done() && received().size() == 1; }));
    EXPECT_TRUE(again->result->ok());
    driver.advanceBy(30000);
    EXPECT_EQ(start->error(), "Coding session timed out: initialize");
    EXPECT_EQ(spawner.spawned.size(), 1u);
}

TEST_F(CodexTest, LinesThatAreNotMessagesAreDroppedAndSplitLinesJoin)
{
    scenario = "split";
    auto start = watch(codex->start());
    ASSERT_TRUE(driver.until([&] { return start->done(); }));
    // The second line awaited below is the initialized notification, which the fake may log after
    // start() is done.
    EXPECT_TRUE(start->result->ok()) << start->error();
    // The answer was read whole although it came in two writes and holds U+2028 and U+2029.
    EXPECT_TRUE(driver.until([&] { return received().size() == 2; }));
}

TEST_F(CodexTest, SignInCheck)
{
    expectStatuses(driver, scenario, [this] { return codex->loginStatus(); },
                   {{"applied", AgentStatus::ready()},
                    {"signedOut", AgentStatus::signedOut()},
                    {"loginBroken", AgentStatus::error("exit 2")}});
    EXPECT_EQ(log()[0]["argv"], JSValue::array({"login", "status"}));

    scenario = "loginHangs";
    // The three checks above left one log entry each, so a size of 4 means that the hanging run
    // has started and the clock may move.
    expectCheckTimesOut(
        driver, [this] { return codex->loginStatus(); }, [this] { return log().size() == 4; });
}

TEST_F(CodexTest, MissingCodexIsNotFound)
{
    // Replacing the fixture's object drops its callbacks too, so the one this test reads is
    // registered again.
    codex = std::make_unique<Codex>("nosuchcodex", driver.loop, spawner, [this] { return environment(); });
    codex->onDisconnected([this](const JSString& text) { disconnected.push_back(text.utf8()); });
    auto start = watch(codex->start());
    auto status = watch(codex->loginStatus());
    ASSERT_TRUE(driver.until([&] { return start->done() && status->done() && spawner.allClosed(); }));
    EXPECT_EQ(start->error(), "spawn nosuchcodex ENOENT");
    // Told once, although both the error and the close of the failed child arrive.
    EXPECT_EQ(disconnected, std::vector<std::string>{"spawn nosuchcodex ENOENT"});
    EXPECT_EQ(status->result->value(), AgentStatus::notFound());
    EXPECT_EQ(AgentStatus::codexStart(JSString(start->error())), AgentStatus::notFound());
}

} // namespace
