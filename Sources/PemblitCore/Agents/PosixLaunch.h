#pragma once

// PosixLaunch: the one way this helper starts a program. The child gets descriptors 0, 1 and 2
// only (each a given descriptor or /dev/null), an empty signal mask and default dispositions
// (the helper blocks SIGTERM and ignores SIGPIPE for itself), its own process group, so that a
// signal to the group also reaches whatever it starts, and optionally another working folder.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pemblit {

struct PosixLaunch {
    std::string program;                // the path to execute
    std::vector<std::string> arguments; // argv, the first one included
    std::vector<std::string> environment;
    std::optional<std::string> folder;
    int input = -1, output = -1, error = -1; // dup'ed onto 0, 1 and 2; -1: /dev/null

    // 0 with `pid` set, or the errno of the failure.
    int spawn(pid_t& pid) const;
};

} // namespace pemblit
