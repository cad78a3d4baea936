#pragma once

#include <string>
#include <sys/types.h>

namespace pemblit::testsupport {

// A private D-Bus session bus (dbus-daemon --session) for one test program; stopped when the
// object goes. running() is false, with the reason in error(), when it cannot be started.
// Programs the test starts get address() as DBUS_SESSION_BUS_ADDRESS; without an address libdbus
// would launch a bus of its own that outlives the test.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool running() const { return !m_address.empty(); }
    const std::string& error() const { return m_error; }
    const std::string& address() const { return m_address; }

    // An address that fails at once: for programs that need no bus.
    static std::string none();

private:
    pid_t m_daemon = -1;
    std::string m_address;
    std::string m_error;
};

} // namespace pemblit::testsupport
