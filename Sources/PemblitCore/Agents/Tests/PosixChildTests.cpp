/*
 * Starts real processes through PosixSpawner and checks what their ChildProcess objects report:
 * output, exit, close, signals and start failures. Events are delivered by the driver's loop, so a
 * Recorder attached right after the spawn misses nothing, and the tests turn the loop until close
 * has come. The fixture keeps a reference to each child it waits for at the end. Further tests
 * cover the lookup of programs on PATH and the names of signals and error numbers, some of them
 * against Node's own answers.
 */
#include "AgentTestSupport.h"

#include "PemblitCore/Agents/PosixChild.h"
#include "PemblitCore/Agents/PosixSpawner.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Engine/Shell/Signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

// Records every event of one child as text, in delivery order.
struct Recorder {
    // Output chunks of stderr are left out, because their order relative to stdout is not fixed.
    std::vector<std::string> log;
    std::string out, err;
    bool closed = false;

    // Writes a missing value as "-": exit code 3 gives "exit:3,-", and death by SIGKILL gives
    // "close:-,SIGKILL".
    static std::string ended(const char* name, std::optional<int32_t> code, std::optional<JSString> signal)
    {
        return std::string(name) + ":" + (code ? std::to_string(*code) : "-") + "," +
               (signal ? signal->utf8() : "-");
    }
    // The handlers keep a pointer to this recorder, so it has to stay in place until the child has
    // closed.
    void attach(ChildProcess& child)
    {
        ChildProcessEvents& events = child.events();
        events.stdout = [this](const ChildProcessEvents::Bytes& bytes) {
            out.append(bytes.begin(), bytes.end());
            log.push_back("stdout");
        };
        events.stderr = [this](const ChildProcessEvents::Bytes& bytes) {
            err.append(bytes.begin(), bytes.end());
        };
        events.stdoutEnd = [this] { log.push_back("stdoutEnd"); };
        events.error = [this](const JSError& error) { log.push_back("error:" + error.description()); };
        events.exit = [this](auto code, auto signal) { log.push_back(ended("exit", code, signal)); };
        events.close = [this](auto code, auto signal) {
            EXPECT_FALSE(closed) << "close delivered twice";
            closed = true;
            log.push_back(ended("close", code, signal));
        };
    }
    // The log without repeated "stdout" entries, which depend on how reads fell.
    std::vector<std::string> shape() const
    {
        std::vector<std::string> result;
        // Just neighbouring entries are merged: stdout, stdout, exit, stdout becomes stdout, exit,
        // stdout.
        for (const auto& entry : log)
            if (result.empty() || entry != "stdout" || result.back() != "stdout") result.push_back(entry);
        return result;
    }
};

SpawnOptions::Environment basicEnvironment(std::string path = "/usr/bin:/bin")
{
    return {{JSString("PATH"), JSString(path)}};
}

class PosixChildTest : public ::testing::Test {
protected:
    std::shared_ptr<ChildProcess> spawn(const std::string& command, std::vector<std::string> args,
                                        SpawnOptions options = {})
    {
        // An empty environment is taken as "not given", so this helper cannot start a child with
        // no variables at all.
        if (options.environment.empty()) options.environment = basicEnvironment();
        std::vector<JSString> list(args.begin(), args.end());
        auto child = spawner.spawn(JSString(command), list, options, driver.loop);
        recorder.attach(*child);
        children.push_back(child);
        return child;
    }
    // The loop must outlive the threads that post into it.
    void TearDown() override
    {
        EXPECT_TRUE(driver.until([&] {
            for (const auto& child : children)
                if (child.use_count() > 1) return false;
            return true;
        }));
    }
    bool waitForClose()
    {
        return driver.until([&] { return recorder.closed; });
    }

    // Declared first and therefore destroyed last, after the children and the spawner that were
    // given its loop.
    LoopDriver driver;
    PosixSpawner spawner;
    Recorder recorder;
    std::vector<std::shared_ptr<ChildProcess>> children;
};

TEST_F(PosixChildTest, MissingProgramReportsENOENTThenClosesWithMinusTwo)
{
    auto child = spawn("nosuchcmd", {});
    // Nothing arrives before the spawning task ends.
    EXPECT_TRUE(recorder.log.empty());
    // There is no process to signal, which kill() reports as false.
    EXPECT_FALSE(child->kill(SIGTERM));
    ASSERT_TRUE(waitForClose());
    // A failed start has no exit event: the error comes first, then the end of the output and
    // close.
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"error:spawn nosuchcmd ENOENT", "stdoutEnd", "close:-2,-"}));
}

TEST_F(PosixChildTest, StartFailuresNameTheErrno)
{
    TempFolder folder;
    folder.write("bin/tool", "#!/bin/sh\n", false);
    std::filesystem::create_directories(folder.path() + "/dirs/tool");
    struct Case {
        std::string command, path, cwd, expected;
    } cases[] = {
        // A plain file without execute permission; a folder of that name is skipped.
        {"tool", folder.path() + "/dirs:" + folder.path() + "/bin", "", "spawn tool EACCES"},
        {folder.path() + "/missing", "/usr/bin", "", "spawn " + folder.path() + "/missing ENOENT"},
        {folder.path() + "/bin/tool", "/usr/bin", "", "spawn " + folder.path() + "/bin/tool EACCES"},
        {"true", "/usr/bin:/bin", folder.path() + "/no-such-folder", "spawn true ENOENT"},
    };
    for (const Case& c : cases) {
        // Shadows the fixture's recorder so that each case starts with an empty log. It lives for
        // one pass, which is why the pass waits for close.
        Recorder recorder;
        SpawnOptions options{c.cwd.empty() ? std::nullopt : std::optional<JSString>(c.cwd),
                             basicEnvironment(c.path), SpawnOptions::Stdio::pipe};
        auto child = spawner.spawn(JSString(c.command), {}, options, driver.loop);
        children.push_back(child);
        recorder.attach(*child);
        ASSERT_TRUE(driver.until([&] { return recorder.closed; }));
        // A missing working folder is reported with the program's name, as the last case shows.
        // The close code is -2 for EACCES as well, so the error text alone tells the causes apart.
        EXPECT_EQ(recorder.log.front(), "error:" + c.expected) << c.command;
        EXPECT_EQ(recorder.log.back(), "close:-2,-");
    }
}

TEST_F(PosixChildTest, ResolveSearchesPathLikeNode)
{
    TempFolder folder;
    std::string tool = folder.write("bin/tool", "#!/bin/sh\n", true);
    folder.write("plain/tool", "", false);
    // Turns either result into text, a path or "errno" with its number, so that both compare the
    // same way.
    auto resolved = [](const std::string& command, const SpawnOptions::Environment& environment) {
        auto result = PosixSpawner::resolve(JSString(command), environment);
        if (auto* error = std::get_if<int>(&result)) return "errno " + std::to_string(*error);
        return std::get<std::string>(result);
    };
    // A file that may not be executed does not stop the search. EACCES is the result when no later
    // folder has a usable one, as the next check shows.
    EXPECT_EQ(resolved("tool", basicEnvironment(folder.path() + "/plain:" + folder.path() + "/bin")), tool);
    EXPECT_EQ(resolved("tool", basicEnvironment(folder.path() + "/plain")), "errno " + std::to_string(EACCES));
    // Without any PATH variable a default list is searched, whereas a PATH set to the empty string
    // finds nothing.
    EXPECT_EQ(resolved("sh", {}), "/usr/bin/sh");
    EXPECT_EQ(resolved("tool", basicEnvironment("")), "errno " + std::to_string(ENOENT));
    // An empty or relative entry means the helper's working folder, resolved to an absolute path
    // before the child changes to the project's folder.
    std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // Read back after the change, because the system may return the temporary folder's path with
    // its symbolic links resolved.
    const std::string here = std::filesystem::current_path();
    EXPECT_EQ(resolved("tool", basicEnvironment("/nowhere:bin")), here + "/bin/tool");
    std::filesystem::current_path(folder.path() + "/bin");
    EXPECT_EQ(resolved("tool", basicEnvironment("/nowhere::")), here + "/bin/tool");
    // A command with a slash is not looked up on PATH. It is joined to the working folder as it
    // stands, so the "./" remains.
    EXPECT_EQ(resolved("./tool", {}), here + "/bin/./tool");
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(previous);
}

TEST_F(PosixChildTest, ASignalReachesWhatTheChildStarted)
{
    // A launcher that starts a grandchild and waits; the grandchild would outlive a signal to the
    // launcher alone. Also after the launcher has gone, the group is still reached.
    for (const bool launcherGoneFirst : {false, true}) {
        // Assigned in place, so the address that attach() captures stays the same for each pass.
        recorder = Recorder();
        const std::string script = launcherGoneFirst ? "sleep 30 & echo $!; exit 0" : "sleep 30 & echo $!; wait";
        auto child = spawn("sh", {"-c", script});
        ASSERT_TRUE(driver.until([&] { return recorder.out.find('\n') != std::string::npos; }));
        // The script prints the process id of the background sleep, and the wait for a line feed
        // makes sure the number is complete.
        const pid_t grandchild = std::stoi(recorder.out);
        // The grandchild holds the output open, so the launcher's end shows as "exit", not "close".
        const auto exited = [&] {
            for (const std::string& entry : recorder.log)
                if (entry.rfind("exit:", 0) == 0) return true;
            return false;
        };
        if (launcherGoneFirst) {
            // Makes certain that the launcher is gone before the signal, so that just the rest of
            // its group is left to receive it.
            ASSERT_TRUE(driver.until(exited));
        }
        child->kill(SIGTERM);
        // Reparented, the grandchild may stay a zombie until its new parent reaps it: that counts as ended.
        const auto ended = [grandchild] {
            // Signal 0 delivers nothing; it merely tells whether the process id still exists.
            if (::kill(grandchild, 0) != 0) return true;
            std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
            std::string pid, name, state;
            // The stat line starts with the id, the name in brackets and the state. Reading by
            // words works because "(sleep)" holds no space.
            stat >> pid >> name >> state;
            return state == "Z";
        };
        EXPECT_TRUE(driver.until(ended)) << launcherGoneFirst;
        // Close can come now because the grandchild no longer holds the output open.
        EXPECT_TRUE(waitForClose());
    }
}

TEST_F(PosixChildTest, NulInArgumentsOrFolderThrowsNodeText)
{
    // The explicit length of 3 keeps the NUL inside the string. It sits in the second argument,
    // hence args[1] in the text.
    std::vector<JSString> args{JSString("a"), JSString(std::u16string_view(u"b\0c", 3))};
    try {
        spawner.spawn("true", args, SpawnOptions{std::nullopt, basicEnvironment(), SpawnOptions::Stdio::pipe},
                      driver.loop);
        // The check throws from spawn() itself, so such input never reaches the loop as an error
        // event.
        FAIL() << "no throw";
    } catch (const JSError& error) {
        EXPECT_EQ(error.description(),
                  "The argument 'args[1]' must be a string without null bytes. Received 'b\\x00c'");
    }
    try {
        spawner.spawn("true", {},
                      SpawnOptions{JSString(std::u16string_view(u"/t\0", 3)), basicEnvironment(),
                                   SpawnOptions::Stdio::pipe},
                      driver.loop);
        FAIL() << "no throw";
    } catch (const JSError& error) {
        EXPECT_EQ(error.description(),
                  "The property 'options.cwd' must be a string, Uint8Array, or URL without "
                  "null bytes. Received '/t\\x00'");
    }
}

TEST_F(PosixChildTest, ExitCodeOutputAndCloseLast)
{
    auto child = spawn("/bin/sh", {"-c", "printf x; printf e >&2; exit 3"});
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(recorder.out, "x");
    EXPECT_EQ(recorder.err, "e");
    // exit may come before or after the output; stdoutEnd follows the output, close is last.
    std::vector<std::string> shape = recorder.shape();
    // Taking the exit entry out leaves an order that can be relied on. The size of 4 then proves
    // that it was there exactly once.
    std::vector<std::string> withoutExit;
    for (const auto& entry : shape)
        if (entry != "exit:3,-") withoutExit.push_back(entry);
    EXPECT_EQ(shape.size(), 4u);
    EXPECT_EQ(withoutExit, (std::vector<std::string>{"stdout", "stdoutEnd", "close:3,-"}));
}

TEST_F(PosixChildTest, SignalDeathHasNoCodeAndTheSignalName)
{
    auto child = spawn("/bin/sleep", {"30"});
    // The process starts after spawn() has returned, and pid() stays 0 until then. A kill sent too
    // early would find nothing to signal.
    ASSERT_TRUE(driver.until([&] { return static_cast<PosixChild&>(*child).pid() != 0; }));
    EXPECT_TRUE(child->kill(SIGKILL));
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(recorder.log.back(), "close:-,SIGKILL");
    // Reaped: never signalled again, so a recycled pid cannot be hit.
    EXPECT_FALSE(child->kill(SIGTERM));
}

TEST_F(PosixChildTest, StdinWritesArriveInOrderThenEnd)
{
    auto child = spawn("/bin/cat", {});
    child->write("one ");
    child->write("two ");
    // Text given to end() is still written before the input closes. cat then sees the end of its
    // input and exits, and whatever is written later is dropped.
    child->end(JSString("three"));
    child->write("ignored");
    child->end(JSString("ignored too"));
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(recorder.out, "one two three");
    EXPECT_EQ(recorder.log.back(), "close:0,-");
}

TEST_F(PosixChildTest, LargeOutputSpansManyReads)
{
    // 300000 bytes cannot come in one 65536-byte read; a line of it spans chunks.
    auto child = spawn(nodePath().empty() ? "/bin/false" : nodePath(),
                       {"-e", "process.stdout.write('a'.repeat(300000) + '\\n')"});
    // The skip comes after the spawn, so /bin/false stands in when there is no Node, and TearDown
    // waits for it as for any other child.
    if (nodePath().empty()) GTEST_SKIP() << "node not found";
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(recorder.out.size(), 300001u);
    // At 65536 bytes a read, 300001 bytes need at least five, but two are enough to prove that the
    // output was split.
    EXPECT_GE(std::count(recorder.log.begin(), recorder.log.end(), "stdout"), 2);
}

TEST_F(PosixChildTest, IgnoredStreamsTakeNoInputAndCloseWithExit)
{
    SpawnOptions options{std::nullopt, basicEnvironment(), SpawnOptions::Stdio::ignore};
    auto child = spawn("/bin/sh", {"-c", "exit 5"}, options);
    child->write("nothing");
    child->end();
    ASSERT_TRUE(waitForClose());
    // Without pipes there is no output to end, so stdoutEnd is missing and close directly follows
    // exit.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"exit:5,-", "close:5,-"}));
}

TEST_F(PosixChildTest, ChildGetsOnlyItsEnvironmentFolderAndCleanSignals)
{
    TempFolder folder;
    SpawnOptions options{
        JSString(folder.path()), {{JSString("ONLY"), JSString("this")}}, SpawnOptions::Stdio::pipe};
    // SIGPIPE is ignored in the helper once it spawned; the child must see the default again.
    // Only signals 1 to 31 are compared: glibc keeps its two internal signals to itself.
    auto child = spawn("/bin/sh",
                       {"-c", "pwd; env | grep -v '^PWD=' | grep -v '^SHLVL=' | grep -v '^_='; "
                              "grep -E '^(SigIgn|SigBlk)' /proc/self/status; ls /proc/self/fd"},
                       options);
    ASSERT_TRUE(waitForClose());
    std::istringstream lines(recorder.out);
    std::string cwd, env, blocked, ignored, rest, line;
    std::getline(lines, cwd);
    std::getline(lines, env);
    // The kernel lists SigBlk before SigIgn in the status file, and grep keeps that order. Both
    // masks are inherited from the shell, so grep's own status shows what the child was given.
    std::getline(lines, blocked);
    std::getline(lines, ignored);
    while (std::getline(lines, line))
        rest += line + " ";
    EXPECT_EQ(cwd, std::filesystem::canonical(folder.path()).string());
    EXPECT_EQ(env, "ONLY=this");
    auto low31 = [](const std::string& status) {
        // Skips the seven characters of the label and the tab, then reads the mask as hex. Signal
        // n is bit n - 1, so 0x7FFFFFFF keeps signals 1 to 31.
        return std::stoull(status.substr(8), nullptr, 16) & 0x7FFFFFFFull;
    };
    EXPECT_EQ(blocked.substr(0, 7), "SigBlk:");
    EXPECT_EQ(low31(blocked), 0u);
    EXPECT_EQ(ignored.substr(0, 7), "SigIgn:");
    EXPECT_EQ(low31(ignored), 0u);
    // Only 0, 1, 2 and the descriptor ls opens for itself.
    EXPECT_EQ(rest, "0 1 2 3 ");
}

TEST_F(PosixChildTest, WritingToAChildThatLeftIsDroppedQuietly)
{
    // The shell closes its input before it exits, so there is no reader left at the other end.
    auto child = spawn("/bin/sh", {"-c", "exec 0<&-; exit 0"});
    ASSERT_TRUE(waitForClose());
    child->write(std::string(200000, 'x')); // input already ended by close: ignored
    auto second = spawn("/bin/true", {});
    // Both children report to the same recorder. The flag must be cleared before the loop runs
    // again, or the second close would count as delivered twice and the wait would end at once.
    recorder.closed = false;
    second->write(std::string(200000, 'x')); // EPIPE, not a crash
    ASSERT_TRUE(waitForClose());
}

// Neither an exit code nor a signal is known here, and both are reported as missing, not as code
// 0.
TEST_F(PosixChildTest, FailedWaitIsNotReportedAsSuccess)
{
    // With SIGCHLD ignored the system reaps the child itself and the wait fails.
    struct sigaction previous {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &previous);
    auto child = spawn("/bin/true", {});
    bool closed = waitForClose();
    ::sigaction(SIGCHLD, &previous, nullptr);
    // Checked after the old signal action is back: a failed ASSERT leaves the test at once, and an
    // ignored SIGCHLD would spoil later tests in this process.
    ASSERT_TRUE(closed);
    EXPECT_EQ(recorder.log.back(), "close:-,-");
    EXPECT_FALSE(child->kill(SIGTERM));
}

// The constants are used because some of these numbers, such as SIGUSR1 and SIGBUS, differ between
// systems.
TEST(SignalsTest, NamesBySymbolicConstant)
{
    EXPECT_EQ(Signals::name(SIGTERM), JSString("SIGTERM"));
    EXPECT_EQ(Signals::name(SIGKILL), JSString("SIGKILL"));
    EXPECT_EQ(Signals::name(SIGUSR1), JSString("SIGUSR1"));
    EXPECT_EQ(Signals::name(SIGCHLD), JSString("SIGCHLD"));
    EXPECT_EQ(Signals::name(SIGBUS), JSString("SIGBUS"));
    // A number without a name becomes SIG followed by the number.
    EXPECT_EQ(Signals::name(0), JSString("SIG0"));
    EXPECT_EQ(Signals::name(99), JSString("SIG99"));
}

TEST(SignalsTest, NamesAgreeWithNode)
{
    const std::string answer = runNode(oraclesFolder() + "/signal_names.js", "");
    if (answer.empty()) GTEST_SKIP() << "node not found";
    const JSValue expected = JSON::parse(JSString(answer));
    ASSERT_TRUE(expected.isObject());
    // The answer maps numbers to names. JSON keys are strings, so each is turned back into a
    // number first.
    for (const auto& [number, name] : expected.objectValue()->entries())
        EXPECT_EQ(Signals::name(std::stoi(number.utf8())), name.jsString()) << number.utf8();
}

TEST(SignalsTest, ErrnoNamesBySymbolicConstant)
{
    EXPECT_EQ(PosixChild::errnoName(ENOENT), JSString("ENOENT"));
    EXPECT_EQ(PosixChild::errnoName(EACCES), JSString("EACCES"));
    EXPECT_EQ(PosixChild::errnoName(ENAMETOOLONG), JSString("ENAMETOOLONG"));
    EXPECT_EQ(PosixChild::errnoName(ELOOP), JSString("ELOOP"));
    // EIO is not among the named errors and falls back to E and its number, which is E5 on Linux.
    EXPECT_EQ(PosixChild::errnoName(EIO), JSString("E" + std::to_string(EIO)));
}

} // namespace
