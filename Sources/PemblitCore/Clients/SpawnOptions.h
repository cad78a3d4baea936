#pragma once

// How a child process is started: working folder, complete environment, standard streams.

#include "PemblitCore/JS/JSString.h"

#include <map>
#include <optional>

namespace pemblit {

struct SpawnOptions {
    // A process environment: names to values, ordered by UTF-16 code units.
    using Environment = std::map<JSString, JSString>;

    enum class Stdio { pipe, ignore };

    // Absent: the helper's own working folder.
    std::optional<JSString> cwd;
    // The whole environment of the child; nothing else of the helper's is passed on.
    Environment environment;
    Stdio stdio = Stdio::pipe;
};

} // namespace pemblit
