#pragma once

// The six callbacks of one child process. Each is read when its event is delivered (on the
// loop's thread), so a callback set after spawn still sees everything not yet delivered.
// `close` always comes last.

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pemblit {

class ChildProcessEvents {
public:
    using Bytes = std::vector<uint8_t>;
    using ExitHandler = std::function<void(std::optional<int32_t> code, std::optional<JSString> signal)>;

    std::function<void(const Bytes&)> stdout;
    std::function<void(const Bytes&)> stderr;
    std::function<void()> stdoutEnd;
    std::function<void(const JSError&)> error;
    ExitHandler exit;
    ExitHandler close;

    void clear()
    {
        stdout = nullptr;
        stderr = nullptr;
        stdoutEnd = nullptr;
        error = nullptr;
        exit = nullptr;
        close = nullptr;
    }
};

} // namespace pemblit
