/*
 * Runs the relaunch command against real processes, and the permission check against X servers
 * started for the test. The helpers start a program from an argument list and poll for a file,
 * whose appearance shows that the relaunched program ran. Tests that need an X server skip what is
 * left of them where none runs.
 */
#include "Pemblit/Permissions/PermissionGate.h"
#include "Pemblit/Permissions/SystemPermissions.h"

#include "AppSupport/XServer.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace Pemblit;
using pemblit::testsupport::TemporaryFolder;
using pemblit::testsupport::XServer;

namespace {

// Starts the program without waiting for it and returns its pid, or -1 when the spawn fails. PATH
// is not searched, so the first entry must be a path, and the list must not be empty. The caller
// reaps the child.
pid_t start(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

bool waitForFile(const std::string& path, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::ifstream(path).good())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST(PermissionGate, RelaunchCommandPassesPidAndPathAsArguments)
{
    PermissionGate::Command command = PermissionGate::relaunchCommand(1234, "/opt/Pemblit/bin/Pemblit");
    EXPECT_EQ(command.executable, "/bin/sh");
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"-c", "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"", "sh",
                                        "1234", "/opt/Pemblit/bin/Pemblit"}));
}

// The shell waits for the old process to end, then starts the program, whose path (with a space
// and shell syntax in it) is never read as a command.
TEST(PermissionGate, RelaunchCommandRestartsTheProgramOnlyAfterTheProcessEnded)
{
    TemporaryFolder folder("relaunch");
    std::string marker = folder / "started";
    std::string injected = folder / "injected";
    std::string program = folder.write("my app $(touch " + injected + ")",
                                       "#!/bin/sh\necho ok > '" + marker + "'\n", true);

    pid_t old = start({"/bin/sleep", "30"});
    ASSERT_GT(old, 0);
    PermissionGate::Command command = PermissionGate::relaunchCommand(old, program);
    std::vector<std::string> argv{command.executable};
    argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
    pid_t shell = start(argv);
    ASSERT_GT(shell, 0);

    // One second spans several of the script's 0.2 s polls, so a shell that did not wait would
    // show here.
    EXPECT_FALSE(waitForFile(marker, std::chrono::seconds(1))) << "started while the old process still ran";
    kill(old, SIGTERM);
    // Until it is reaped, the killed child stays a zombie for which kill -0 still succeeds, and
    // the shell would go on waiting.
    waitpid(old, nullptr, 0);
    EXPECT_TRUE(waitForFile(marker, std::chrono::seconds(10)));
    // exec keeps the shell's pid, so this waits for the program itself, and the check below comes
    // after all it did.
    waitpid(shell, nullptr, 0);
    EXPECT_FALSE(std::ifstream(injected).good());
}

TEST(SystemPermissions, GrantedWhenTheDisplayCanBeGrabbed)
{
    XServer x;
    if (!x.running())
        GTEST_SKIP() << x.error();
    EXPECT_TRUE(SystemPermissions().isGranted());
    EXPECT_TRUE(SystemPermissions(x.display()).isGranted());
}

// One connection serves the checks once a second; when its server goes away the check says no,
// and it connects to the next server rather than end the program.
TEST(SystemPermissions, ASecondServerIsCheckedAfterTheFirstWentAway)
{
    SystemPermissions permissions; // DISPLAY, as each server sets it
    {
        XServer x;
        if (!x.running())
            GTEST_SKIP() << x.error();
        EXPECT_TRUE(permissions.isGranted());
        EXPECT_TRUE(permissions.isGranted());
    }
    EXPECT_FALSE(permissions.isGranted()) << "the kept connection is broken";
    XServer next;
    if (!next.running())
        GTEST_SKIP() << next.error();
    EXPECT_TRUE(permissions.isGranted()) << next.display();
}

TEST(SystemPermissions, NotGrantedWithoutAnXDisplayOrInAWaylandSession)
{
    // Expects no server at this display number, so the connection itself fails; this part needs no
    // X server.
    EXPECT_FALSE(SystemPermissions(":4095").isGranted());

    XServer x;
    if (!x.running())
        GTEST_SKIP() << x.error();
    // The variable belongs to the whole process, so its earlier value, or its absence, is put back
    // afterwards. The value is copied because setenv may invalidate the pointer that getenv
    // returned.
    const char* previous = std::getenv("XDG_SESSION_TYPE");
    std::string saved = previous ? previous : "";
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    EXPECT_FALSE(SystemPermissions(x.display()).isGranted());
    if (previous)
        setenv("XDG_SESSION_TYPE", saved.c_str(), 1);
    else
        unsetenv("XDG_SESSION_TYPE");
}
