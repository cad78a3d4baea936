// The built PemblitHelper as a child process: its lines, its exits and its saved state.
// These tests run in real time; every wait polls against a deadline.

#include "PemblitCore/JS/JSON.h"
#include "PemblitHelper/HelperStartup.h"
#include "PemblitHelper/InputReader.h"
#include "PemblitHelper/OutputWriter.h"
#include "ProcessSupport.h"
#include "Support/JSONLog.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pemblit {
namespace {

using namespace process;

// The built helper; its output lines are events.
class HelperProcess : public process::ChildProcess {
public:
    // With `readOutput` false the events are not collected, so next() and nextState() are of no
    // use on that helper.
    HelperProcess(const Environment& environment, const std::string& workingFolder, bool readOutput = true)
        : process::ChildProcess({PEMBLIT_HELPER_PATH}, environment, workingFolder, readOutput)
    {}

    // Sends the text as it is. The caller supplies the newlines, which lets a test put several
    // messages in one write or send lines that are not valid messages.
    void send(const std::string& lines) { process::ChildProcess::send(lines); }

    // The next event that satisfies the test, skipping the others; none at the deadline.
    std::optional<JSValue> next(const std::function<bool(const JSValue&)>& wanted,
                                Clock::duration within = 10s)
    {
        std::optional<JSValue> found;
        nextLine(
            [&](const std::string& line) {
                JSValue event = JSON::parse(std::string_view(line));
                if (!wanted(event)) return false;
                found = event;
                return true;
            },
            within);
        return found;
    }
    // Unwraps the event's `state` field, so callers index projects and errors directly. Skipped
    // lines are not kept, so waits must be written in the order the states arrive.
    std::optional<JSObject> nextState(const std::function<bool(const JSValue&)>& wanted)
    {
        auto event =
            next([&](const JSValue& line) { return text(line["type"]) == "state" && wanted(line["state"]); });
        if (!event) return std::nullopt;
        const JSValue state = (*event)["state"];
        return *state.objectValue();
    }
    std::optional<int> exitStatus(Clock::duration within = 10s) { return process::ChildProcess::exitStatus(within); }
};

// Every test gets its own root. `data` is only a path at first: the helper creates the folder
// itself, which is what lets the tests check its mode.
class HelperProcessTest : public ::testing::Test {
protected:
    HelperProcess::Environment environment(const std::string& dataDir) const
    {
        // No agents on this PATH, and a home of our own.
        return {{"PATH", "/usr/bin:/bin"}, {"HOME", root.path()}, {"PEMBLIT_DATA_DIR", dataDir}};
    }
    std::string folder(const std::string& name) const
    {
        std::filesystem::create_directories(root / name);
        return root / name;
    }
    // The session as it is on disk. Call it once the helper has exited, or a later save may still
    // be on its way.
    JSValue session() const
    {
        const std::string saved = FileContents::read(data + "/session.json");
        return JSON::parse(std::string_view(saved));
    }

    TempFolder root;
    std::string data = root / "data";
};

// The path goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string addProject(const std::string& folder)
{
    return R"({"type":"addProject","cwd":")" + folder + "\"}\n";
}
// The id is written back as JSON in the form it had in the state, so a string keeps its quotes.
std::string withId(const char* type, const JSValue& id)
{
    return std::string(R"({"type":")") + type + R"(","id":)" + JSON::stringifyUTF8(id) + "}\n";
}

TEST_F(HelperProcessTest, ServesProjectsAndSavesWhenItsInputEnds)
{
    const std::string first = folder("first");
    const std::string second = folder("second");
    HelperProcess helper(environment(data), root.path());

    helper.send(addProject(first));
    auto state = helper.nextState([](const JSValue& s) { return length(s["projects"]) == 1; });
    ASSERT_TRUE(state);
    const JSValue firstId = element((*state)["projects"], 0)["id"];
    EXPECT_EQ(text(element((*state)["projects"], 0)["cwd"]), first);
    // The first project added becomes the active one, and so does each one added after it, as the
    // second shows below.
    EXPECT_EQ((*state)["activeProjectId"], firstId);

    helper.send(addProject(second));
    state = helper.nextState([](const JSValue& s) { return length(s["projects"]) == 2; });
    ASSERT_TRUE(state);
    const JSValue secondId = element((*state)["projects"], 1)["id"];
    EXPECT_EQ((*state)["activeProjectId"], secondId);

    helper.send(withId("selectProject", firstId));
    ASSERT_TRUE(helper.nextState([&](const JSValue& s) { return s["activeProjectId"] == firstId; }));

    // This removes the active project, so the helper has to move the selection to the one that is
    // left.
    helper.send(withId("removeProject", firstId));
    state = helper.nextState([](const JSValue& s) { return length(s["projects"]) == 1; });
    ASSERT_TRUE(state);
    EXPECT_EQ(element((*state)["projects"], 0)["id"], secondId);
    EXPECT_EQ((*state)["activeProjectId"], secondId);

    // Bad lines show their error and leave the helper serving.
    helper.send("null\n[1]\n42\nnot json\n");
    // The waits follow the order of the lines sent. `null` comes first and fails when its type is
    // read; what follows yields the general message.
    ASSERT_TRUE(helper.nextState([](const JSValue& s) {
        return text(s["error"]) == "Cannot read properties of null (reading 'type')";
    }));
    ASSERT_TRUE(helper.nextState([](const JSValue& s) { return text(s["error"]) == "Invalid app message"; }));
    helper.send("{\"type\":\"dismissError\"}\n");
    ASSERT_TRUE(helper.nextState([](const JSValue& s) { return text(s["error"]).empty(); }));
    EXPECT_TRUE(helper.running());

    // Closing the input asks for an orderly end: the helper saves, then exits with 0. The saved
    // file is read only after that.
    helper.closeInput();
    EXPECT_EQ(helper.exitStatus(), 0);
    // Only the owner may enter the folder or read the session.
    EXPECT_EQ(FileContents::mode(data), 0700);
    EXPECT_EQ(FileContents::mode(data + "/session.json"), 0600);
    const JSValue saved = session();
    ASSERT_EQ(length(saved["projects"]), 1u);
    EXPECT_EQ(element(saved["projects"], 0)["id"], secondId);
    EXPECT_EQ(saved["activeProjectId"], secondId);
}

TEST_F(HelperProcessTest, SigtermClosesOnceAfterAFinalSave)
{
    const std::string first = folder("first");
    const std::string second = folder("second");
    HelperProcess helper(environment(data), root.path());
    // Both messages go in one write, so the helper must split its input at the newlines itself.
    helper.send(addProject(first) + addProject(second));
    auto state = helper.nextState([](const JSValue& s) { return length(s["projects"]) == 2; });
    ASSERT_TRUE(state);
    const JSValue firstId = element((*state)["projects"], 0)["id"];

    // Its save is still 200 ms away when the signals arrive.
    helper.send(withId("selectProject", firstId));
    ASSERT_TRUE(helper.nextState([&](const JSValue& s) { return s["activeProjectId"] == firstId; }));
    // The second signal may merge with the first or arrive during the shutdown. In either case the
    // exit must be the ordinary 0, not -SIGTERM, which would mean that the signal itself ended the
    // process.
    helper.signal(SIGTERM);
    helper.signal(SIGTERM);
    EXPECT_EQ(helper.exitStatus(), 0);
    // The selection made just before the signals is in the file, so the shutdown did not drop the
    // save that was still waiting.
    EXPECT_EQ(session()["activeProjectId"], firstId);
    EXPECT_EQ(length(session()["projects"]), 2u);
}

TEST_F(HelperProcessTest, KeepsServingWhenItsOutputIsGone)
{
    HelperProcess helper(environment(data), root.path());
    // Waits for the first event so that the output is closed on a running helper, not on one still
    // starting.
    ASSERT_TRUE(helper.nextState([](const JSValue&) { return true; }));
    helper.closeOutput();
    helper.send(addProject(folder("first")) + "not json\n");
    // Time for the helper to handle the lines and try to write to the closed pipe. Without it the
    // check below could pass before any write was tried.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(helper.running());
    helper.closeInput();
    EXPECT_EQ(helper.exitStatus(), 0);
    EXPECT_EQ(length(session()["projects"]), 1u);
}

TEST_F(HelperProcessTest, ChoosesItsDataFolder)
{
    // `extra` is laid over the common environment, and `expected` is the absolute folder that must
    // then exist.
    struct Case {
        const char* name;
        HelperProcess::Environment extra;
        std::string expected;
    };
    const std::string work = folder("work");
    const std::vector<Case> cases = {
        {"relative PEMBLIT_DATA_DIR, from the working folder",
         {{"PEMBLIT_DATA_DIR", "state/here"}},
         work + "/state/here"},
        {"XDG data folder",
         {{"PEMBLIT_DATA_DIR", ""}, {"XDG_DATA_HOME", root / "xdg"}},
         root / "xdg/Pemblit"},
        {"default under the home folder", {}, root / ".local/share/Pemblit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperProcess::Environment env = environment("");
        // Removed so that the default case runs without the variable; the other cases put it back
        // through `extra`.
        env.erase("PEMBLIT_DATA_DIR");
        for (const auto& [name, value] : c.extra)
            env[name] = value;
        // The child runs in `work`, which is what the relative path is resolved against. With its
        // input closed at once and no message sent, it must still make the folder and save a
        // session there.
        HelperProcess helper(env, work);
        helper.closeInput();
        EXPECT_EQ(helper.exitStatus(), 0);
        EXPECT_EQ(FileContents::mode(c.expected), 0700);
        EXPECT_EQ(FileContents::mode(c.expected + "/session.json"), 0600);
    }
}

TEST_F(HelperProcessTest, AFailedStartEndsAsAnUncaughtError)
{
    // A relative data folder cannot be resolved once the working folder has gone.
    const std::string gone = folder("gone");
    HelperProcess::Environment env = environment("state/here");
    // The shell enters the folder, removes it and then becomes the helper through exec, so the
    // exit status read below is the helper's own. "sh" fills $0, which makes the folder $1 and the
    // program $2. Standard error joins the output so that the test can read the message.
    process::ChildProcess helper({"/bin/sh", "-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" 2>&1", "sh", gone,
                                  PEMBLIT_HELPER_PATH},
                                 env, root.path());
    helper.closeInput();
    // rfind with position 0 matches only at the start of the line, so the word further along does
    // not count.
    const auto line = helper.nextLine([](const std::string& line) { return line.rfind("Uncaught ", 0) == 0; }, 10s);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("uv_cwd"), std::string::npos) << *line;
    EXPECT_EQ(helper.exitStatus(10s), 1);
}

TEST_F(HelperProcessTest, AnErrorNothingHandlesEndsWithStatus1AfterItsTranscriptExit)
{
    // The data folder cannot be made under a regular file, so the load fails.
    const std::string blocker = root / "blocker";
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // helper starts.
    std::ofstream(blocker) << "x";
    const std::string transcript = root / "transcript.jsonl";
    HelperProcess::Environment env = environment(blocker + "/data");
    env["PEMBLIT_RECORD"] = transcript;
    // The input stays open here, so the helper ends because of the error and not because its input
    // ran out.
    process::ChildProcess helper({"/bin/sh", "-c", "exec \"$1\" 2>&1", "sh", PEMBLIT_HELPER_PATH}, env, root.path());
    const auto line = helper.nextLine([](const std::string& line) { return line.rfind("Uncaught ", 0) == 0; }, 10s);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("blocker"), std::string::npos) << *line;
    EXPECT_EQ(helper.exitStatus(10s), 1);

    const std::vector<JSValue> lines = testsupport::JSONLog::read(transcript);
    ASSERT_FALSE(lines.empty());
    // The exit entry must be the last line: anything recorded after it, or a process that died
    // before writing it, fails here.
    const JSValue last = lines.back();
    EXPECT_EQ(text(last["k"]), "exit");
    EXPECT_EQ(last["code"].toNumber(), 1);
}

TEST_F(HelperProcessTest, TheParityHarnessStopsOnSigterm)
{
    // Nobody opens the other ends, so the harness waits in its first open until the signal.
    const std::string requests = root / "requests", replies = root / "replies";
    ASSERT_EQ(::mkfifo(requests.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(replies.c_str(), 0600), 0);
    HelperProcess::Environment env = environment(data);
    // One variable carries both pipe paths, joined by a colon.
    env["PEMBLIT_PARITY_WORLD"] = requests + ":" + replies;
    HelperProcess helper(env, root.path());
    // Gives the process time to reach the blocking open before the signal is sent.
    std::this_thread::sleep_for(100ms);
    helper.signal(SIGTERM);
    // A negative status means ended by that signal. Unlike the serving helper, which turns SIGTERM
    // into a save and an exit with 0, the harness is ended by the default action.
    EXPECT_EQ(helper.exitStatus(10s), -SIGTERM);
}

// Killed at random moments while it saves over and over, the helper leaves a session file
// that always holds one whole state: the one before or the one after a save.
TEST_F(HelperProcessTest, SessionSurvivesKillsDuringSaves)
{
    const std::string first = folder("first");
    const std::string second = folder("second");
    {
        // An undisturbed run first writes a complete session with both projects, which every later
        // file is compared with.
        HelperProcess setup(environment(data), root.path());
        setup.send(addProject(first) + addProject(second));
        setup.closeInput();
        ASSERT_EQ(setup.exitStatus(), 0);
    }
    const JSValue initial = session();
    ASSERT_EQ(length(initial["projects"]), 2u);
    const JSValue projects = initial["projects"];
    const JSValue ids[] = {element(projects, 0)["id"], element(projects, 1)["id"]};

    // Each select changes the state; each clearEdits saves it at once.
    std::string burst;
    // Even rounds select the first project and odd rounds the second, so consecutive saves differ
    // in the active id: 60 rounds make 120 lines.
    for (int i = 0; i < 60; ++i)
        burst += withId("selectProject", ids[i % 2]) + withId("clearEdits", ids[0]);

    // A fixed seed repeats the same random sequence, though where a kill lands still depends on
    // the machine.
    std::mt19937 random(20240611);
    // Saves follow one another every few milliseconds from about 10 ms after the start.
    // On a loaded machine the start takes longer, so while the kills have only found one
    // state the window widens.
    std::set<std::string> seen;
    int kills = 0;
    const Clock::time_point stop = Clock::now() + 60s;
    // Stops early after 200 kills once both states were found; otherwise it goes on to 300 kills
    // or 60 seconds.
    for (; kills < 300 && Clock::now() < stop && !(kills >= 200 && seen.size() == 2); ++kills) {
        {
            // In microseconds. The integer division widens the window in steps: 100 ms for kills 0
            // to 24, 200 ms from 25, 500 ms from 100. The cap below holds it at one second,
            // reached at 225. Once both states were seen it drops back to 100 ms.
            const int widest = seen.size() < 2 ? 100000 * (1 + kills / 25) : 100000;
            std::uniform_int_distribution<int> pause(0, std::min(widest, 1000000));
            // Its output goes nowhere, so a full pipe never holds the saves back.
            HelperProcess helper(environment(data), root.path(), false);
            helper.send(burst);
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            helper.signal(SIGKILL);
            // Shows that the kill ended the helper, not an exit of its own, and waits until it is
            // gone, so nothing is still writing when the file is read.
            ASSERT_EQ(helper.exitStatus(), -SIGKILL);
        }
        const std::string saved = FileContents::read(data + "/session.json");
        JSValue state;
        ASSERT_NO_THROW(state = JSON::parse(std::string_view(saved)))
            << "after kill " << kills << ": " << saved;
        // The burst never changes the project list, so any difference here is damage or loss. Only
        // the active id may vary.
        ASSERT_EQ(state["projects"], projects) << saved;
        const JSValue active = state["activeProjectId"];
        ASSERT_TRUE(active == ids[0] || active == ids[1]) << saved;
        seen.insert(text(active));
    }
    // Fewer than 200 means that the 60 seconds ran out first, too few tries to say much about the
    // saves.
    EXPECT_GE(kills, 200);
    // The kills did land among saves of both states.
    EXPECT_EQ(seen.size(), 2u);
}

TEST(HelperStartupParts, DataDirectoryFromTheEnvironment)
{
    using Env = HelperStartup::Environment;
    // A relative folder is resolved against the test's own working folder, so the expected path is
    // built from it.
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        Env environment;
        std::string expected;
    } cases[] = {
        {{{"PEMBLIT_DATA_DIR", "/data/p"}, {"HOME", "/h"}}, "/data/p"},
        {{{"PEMBLIT_DATA_DIR", "rel/d"}, {"HOME", "/h"}}, cwd + "/rel/d"},
        {{{"PEMBLIT_DATA_DIR", ""}, {"XDG_DATA_HOME", "/x/share"}, {"HOME", "/h"}}, "/x/share/Pemblit"},
        {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/share/Pemblit"},
        {{{"HOME", "/h"}}, "/h/.local/share/Pemblit"},
    };
    // The order of choice is PEMBLIT_DATA_DIR, then XDG_DATA_HOME, then HOME. The relative
    // XDG_DATA_HOME is passed over and not resolved, so that case ends under /h.
    for (const auto& c : cases)
        EXPECT_EQ(HelperStartup::dataDirectory(c.environment).utf8(), c.expected);
}

TEST(HelperStartupParts, ReaderAndWriterMoveEveryByte)
{
    // Without this, writing to a pipe whose reader is gone would end the test process instead of
    // returning an error.
    std::signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // More than a pipe usually holds, so the writer has to block and go on in parts. That is why
    // it runs on its own thread while this one reads.
    std::string bytes(200000, '\0');
    // The pattern repeats every 251 bytes, which does not line up with power-of-two chunks, so a
    // lost or swapped piece changes the result: index 36 gives 252 % 251 = 1.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    std::thread writer([&] {
        EXPECT_EQ(OutputWriter::writeAll(pipeEnds[1], bytes), bytes.size());
        ::close(pipeEnds[1]);
    });
    std::string received;
    int ends = 0;
    // Returns only when the writer has closed its end, so the last callback also shows that the
    // end of input is reported once.
    InputReader::readAll(
        pipeEnds[0],
        [&](std::vector<uint8_t> chunk) {
            EXPECT_LE(chunk.size(), InputReader::chunkSize);
            received.append(chunk.begin(), chunk.end());
        },
        [&] { ++ends; });
    writer.join();
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(ends, 1);

    // A reader that is gone: the text's length comes back, and nothing ends the process.
    EXPECT_EQ(OutputWriter::writeAll(pipeEnds[0], JSString::fromUnits(u"x\u00e9")), 3u);
    ::close(pipeEnds[0]);
    // A pipe without a reader makes the write fail, yet the full length of "lost", 4, is returned
    // as if it had been written.
    int closed[2];
    ASSERT_EQ(::pipe(closed), 0);
    ::close(closed[0]);
    EXPECT_EQ(OutputWriter::writeAll(closed[1], std::string("lost")), 4u);
    ::close(closed[1]);
}

} // namespace
} // namespace pemblit
