#pragma once

// A started child process, as the coding-agent drivers see it.

#include "PemblitCore/Clients/ChildProcessEvents.h"

#include <cstdint>
#include <optional>

namespace pemblit {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;

    // Always the same object for one child.
    virtual ChildProcessEvents& events() = 0;
    // Text for the child's standard input (sent as UTF-8).
    virtual void write(const JSString& text) = 0;
    // Sends the optional last text, then closes the child's standard input.
    virtual void end(const std::optional<JSString>& text = std::nullopt) = 0;
    // True when the signal was sent; false when the child is not running or the system refused.
    virtual bool kill(int32_t signal) = 0;
};

} // namespace pemblit
