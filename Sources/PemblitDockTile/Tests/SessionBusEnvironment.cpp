// Every test of this folder runs with a session bus and a Qt application: the bus of the
// surrounding dbus-run-session when there is one, else a private dbus-daemon started here.

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

extern char** environ;

namespace {

// SetUp runs before the first test and TearDown after the last, so one application and one bus
// serve the whole run.
class SessionBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address) startDaemon();
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QGuiApplication keeps references to argc and argv, so both are static and outlive this
        // call.
        static int argc = 1;
        static char name[] = "PemblitDockTileIconTests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override
    {
        // The application goes first, while a bus it may be connected to still runs.
        m_app.reset();
        // Stays -1 when a surrounding bus was used. The test matters: kill with -1 would signal
        // every process the user may signal.
        if (m_daemon > 0) {
            ::kill(m_daemon, SIGTERM);
            ::waitpid(m_daemon, nullptr, 0);
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }

private:
    void startDaemon()
    {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The daemon's standard output becomes the pipe, where --print-address=1 puts the address.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char program[] = "dbus-daemon";
        char session[] = "--session";
        char nofork[] = "--nofork";
        char print[] = "--print-address=1";
        char* args[] = {program, session, nofork, print, nullptr};
        int spawned = posix_spawnp(&m_daemon, program, &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ASSERT_EQ(spawned, 0) << "dbus-daemon could not be started";
        std::string line;
        char c;
        // Reads up to the newline. The parent has closed its own write end, so a daemon that dies
        // early gives end of input here rather than an endless wait.
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        ASSERT_FALSE(line.empty()) << "dbus-daemon printed no address";
        setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    }

    pid_t m_daemon = -1;
    std::unique_ptr<QGuiApplication> m_app;
};

// Registered during static initialization, before the tests run; googletest owns the object.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new SessionBusEnvironment);

} // namespace
