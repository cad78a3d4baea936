#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pemblit::testsupport {

// The processes below a process, read from /proc.
class ProcessTree {
public:
    // Every living descendant of `root` (children, their children, …), root excluded.
    static std::vector<pid_t> descendants(pid_t root);
    // The command name (/proc/PID/comm), empty when the process is gone.
    static std::string name(pid_t pid);
    // Gone, or a zombie (which is reaped when it is the test's own child).
    static bool gone(pid_t pid);
};

} // namespace pemblit::testsupport
