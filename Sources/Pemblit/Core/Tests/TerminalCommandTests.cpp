/*
 * Checks the shell script written for a command, the choice of terminal to run it in, and the
 * private folder that holds it. Finding and starting programs are passed in as functions, so no
 * terminal opens and the tests can play any set of installed programs. Only the quoting test runs
 * a real shell.
 */
#include "Pemblit/Core/TerminalCommand.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

using Pemblit::TerminalCommand;
using pemblit::testsupport::FileContents;
using pemblit::testsupport::TemporaryFolder;

namespace {

// popen already hands its text to a shell, so the script is quoted once for that outer shell and
// then run by the inner one. This puts shellQuoted itself to the test. The result is empty when
// the pipe cannot be opened.
std::string runShell(const std::string& script)
{
    std::string out;
    FILE* pipe = ::popen(("/bin/sh -c " + TerminalCommand::shellQuoted(script)).c_str(), "r");
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        ::pclose(pipe);
    return out;
}

} // namespace

TEST(TerminalCommand, ScriptShowsAnyCommandAsText)
{
    // The printed line must show the command literally, whatever quotes or expansions it holds.
    const std::string command = "echo 'it''s' \"$HOME\" $(id -u); `true`";
    std::string script = TerminalCommand::scriptText(command);
    std::vector<std::string> lines;
    // Collects the lines that end in a line feed; text after the last one would be left out.
    for (size_t start = 0, end; (end = script.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(script.substr(start, end - start));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "#!/bin/sh");
    // The script removes itself as its first step, so it does not outlive its run.
    EXPECT_EQ(lines[1], "rm -f \"$0\"");
    EXPECT_EQ(lines[4], command);
    // Runs only the printing line. Any expansion of $HOME, the substitution or the backquotes
    // would change the output.
    EXPECT_EQ(runShell(lines[3]), "$ " + command + "\n");
}

TEST(TerminalCommand, WritesPrivateScriptsAndStartsTheTerminal)
{
    TemporaryFolder folder;
    ::chmod(folder.path().c_str(), 0700);
    std::vector<std::string> started;
    // Records the program and its arguments in one list and reports success without starting
    // anything.
    auto launch = [&](const std::string& program, const std::vector<std::string>& arguments) {
        started.push_back(program);
        started.insert(started.end(), arguments.begin(), arguments.end());
        return true;
    };
    auto onlyXterm = [](const std::string& name) -> std::optional<std::string> {
        if (name == "xterm")
            return "/usr/bin/xterm";
        return std::nullopt;
    };
    ASSERT_TRUE(TerminalCommand::run("codex login", onlyXterm, launch, folder.path()));
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0], "/usr/bin/xterm");
    EXPECT_EQ(started[1], "-e");
    // Owner-only, with the execute bit set so that the terminal can run it directly.
    EXPECT_EQ(FileContents::mode(started[2]), 0700);
    EXPECT_EQ(started[2].rfind(folder.path() + "/Pemblit-", 0), 0u);
    // The suffix ".command" is 8 characters long.
    EXPECT_EQ(started[2].substr(started[2].size() - 8), ".command");

    auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_FALSE(TerminalCommand::run("codex login", none, launch, folder.path())) << "no terminal is a failure";
    auto refuse = [](const std::string&, const std::vector<std::string>&) { return false; };
    // The script of the first run is still there, because nothing executed it, so the count is
    // compared with this one and not with zero.
    size_t before = folder.names().size();
    EXPECT_FALSE(TerminalCommand::run("codex login", onlyXterm, refuse, folder.path()));
    EXPECT_EQ(folder.names().size(), before) << "the script of a failed start is removed";
}

TEST(TerminalCommand, TerminalOrder)
{
    std::set<std::string> present;
    // Looks into the set by reference, so each change to present below changes what is installed.
    auto find = [&](const std::string& name) -> std::optional<std::string> {
        if (present.count(name))
            return "/bin/" + name;
        return std::nullopt;
    };
    present = {"xterm", "kitty", "x-terminal-emulator"};
    EXPECT_EQ(TerminalCommand::findTerminal(find, "kitty"), "/bin/x-terminal-emulator");
    present.erase("x-terminal-emulator");
    EXPECT_EQ(TerminalCommand::findTerminal(find, "kitty"), "/bin/kitty");
    // A preferred terminal that is not found falls back to the built-in order, where xterm is
    // chosen although kitty is present too.
    EXPECT_EQ(TerminalCommand::findTerminal(find, "missing"), "/bin/xterm");
    present.clear();
    EXPECT_FALSE(TerminalCommand::findTerminal(find, std::nullopt));
}

TEST(TerminalCommand, RefusesASharedFolder)
{
    TemporaryFolder runtime;
    std::string folder = runtime / "Pemblit";
    ::mkdir(folder.c_str(), 0777);
    ::chmod(folder.c_str(), 0777);
    // Copied into a string before setenv, which may invalidate the pointer from getenv. An empty
    // value is treated like an unset one when restoring.
    std::string previous = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::string error;
    EXPECT_FALSE(TerminalCommand::privateFolder(&error));
    EXPECT_NE(error.find("not a private folder"), std::string::npos);
    ::chmod(folder.c_str(), 0700);
    // The same folder is accepted once only its owner can enter it.
    EXPECT_EQ(TerminalCommand::privateFolder(), folder);
    if (previous.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}
