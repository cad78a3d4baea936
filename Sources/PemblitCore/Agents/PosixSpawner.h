#pragma once

// PosixSpawner: the helper's ProcessSpawner, starting programs with posix_spawn from an
// argument vector (no shell) and a complete environment.

#include "PemblitCore/Clients/ProcessSpawner.h"

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace pemblit {

class PosixSpawner : public ProcessSpawner {
public:
    PosixSpawner() = default;

    std::shared_ptr<ChildProcess> spawn(const JSString& command, const std::vector<JSString>& args,
                                        const SpawnOptions& options, JSLoop& loop) override;

    // Throws Node.js's validation error for an argument or working folder holding NUL.
    static void validate(const std::vector<JSString>& args, const std::optional<JSString>& cwd);

    // The file to run for a command: a command with "/" as it is when executable, else the
    // first executable regular file along PATH ("/usr/bin:/bin" when unset). Failing that,
    // the errno: EACCES when only non-executable files were found, else ENOENT (or what
    // access() said for a path).
    static std::variant<std::string, int> resolve(const JSString& command,
                                                  const std::map<JSString, JSString>& environment);
};

} // namespace pemblit
