#pragma once

#include "ChildProgram.h"

#include <memory>
#include <string>

namespace pemblit::endtoend {

// A private D-Bus session bus (dbus-daemon --session) for one test program; stopped when the
// object goes. running() is false, with the reason in error(), when it cannot be started.
class SessionBus {
public:
    explicit SessionBus(const std::string& log);
    bool running() const { return !m_address.empty(); }
    const std::string& error() const { return m_error; }
    // The DBUS_SESSION_BUS_ADDRESS value.
    const std::string& address() const { return m_address; }

private:
    std::unique_ptr<ChildProgram> m_daemon;
    std::string m_address;
    std::string m_error;
};

} // namespace pemblit::endtoend
