#pragma once

// JSRuntime: the replaceable sources of the current time and of fresh identifiers.
// Helper code reads the time only through JSRuntime::now() (or JSLoop::now()) and makes
// identifiers only through JSRuntime::uuid(), so the parity harness can replace them.
// Replace them before the loop runs; afterwards they are only read (from any thread).

#include "PemblitCore/JS/JSString.h"

#include <functional>
#include <optional>
#include <string>

namespace pemblit {

class JSRuntime {
public:
    JSRuntime() = delete;

    // Milliseconds since 1970 as a double; by default the wall clock, floored to whole ms.
    static std::function<double()> now;
    // A fresh random version-4 UUID in lower case (36 characters, hyphens at 9/14/19/24).
    static std::function<JSString()> uuid;

    // The home folder: the HOME value when there is one, else the password database's entry
    // for this user, else "".
    static std::string homeDirectory(const std::optional<std::string>& homeVariable);

    static double defaultNow();
    static JSString defaultUUID();
};

} // namespace pemblit
