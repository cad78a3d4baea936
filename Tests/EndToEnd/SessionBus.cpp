#include "SessionBus.h"

#include "AppSupport/XServer.h"

#include <cstdlib>

namespace pemblit::endtoend {

SessionBus::SessionBus(const std::string& log)
{
    const std::string daemon = pemblit::testsupport::XServer::findProgram("dbus-daemon");
    if (daemon.empty()) {
        m_error = "dbus-daemon is not installed";
        return;
    }
    const char* path = std::getenv("PATH");
    m_daemon = std::make_unique<ChildProgram>(
        std::vector<std::string>{daemon, "--session", "--nofork", "--nopidfile", "--print-address=1"},
        ChildProgram::Environment{{"PATH", path ? path : "/usr/bin:/bin"}}, log,
        ChildProgram::Options{.input = false, .readOutput = true});
    const auto line = m_daemon->readLine(std::chrono::seconds(20));
    if (!line || line->empty()) {
        m_error = "dbus-daemon printed no address";
        m_daemon.reset();
        return;
    }
    m_address = *line;
}

} // namespace pemblit::endtoend
