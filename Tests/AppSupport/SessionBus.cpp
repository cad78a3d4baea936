#include "AppSupport/SessionBus.h"

#include "AppSupport/XServer.h"
#include "Support/SpawnWords.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>


namespace pemblit::testsupport {

SessionBus::SessionBus()
{
    const std::string daemon = XServer::findProgram("dbus-daemon");
    if (daemon.empty()) {
        m_error = "dbus-daemon is not installed";
        return;
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        m_error = "no pipe for dbus-daemon";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const SpawnWords argv({daemon, "--session", "--nofork", "--nopidfile", "--print-address=1"});
    const SpawnWords envp({"PATH=/usr/bin:/bin"});
    const int spawned = posix_spawn(&m_daemon, daemon.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        m_daemon = -1;
        ::close(out[0]);
        m_error = "dbus-daemon could not be started";
        return;
    }
    std::string line;
    pollfd wait{out[0], POLLIN, 0};
    while (::poll(&wait, 1, 20000) == 1) {
        char c = 0;
        if (::read(out[0], &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    ::close(out[0]);
    if (line.empty()) {
        m_error = "dbus-daemon printed no address";
        return;
    }
    m_address = line;
}

SessionBus::~SessionBus()
{
    if (m_daemon > 0) {
        ::kill(m_daemon, SIGTERM);
        ::waitpid(m_daemon, nullptr, 0);
    }
}

std::string SessionBus::none()
{
    return "unix:path=/nonexistent/pemblit-test-no-bus";
}

} // namespace pemblit::testsupport
