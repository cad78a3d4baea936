/*
 * Answers questions about running processes from /proc. Each call reads it afresh, and processes
 * can vanish meanwhile, so a failed stat read counts as a process that is gone.
 */
#include "Support/ProcessTree.h"

#include "Support/FileContents.h"

#include <dirent.h>
#include <map>
#include <sys/wait.h>

namespace pemblit::testsupport {

namespace {

// The state letter and parent from /proc/PID/stat; the name may hold spaces and brackets.
bool readStat(pid_t pid, char& state, pid_t& parent)
{
    const std::string stat = FileContents::read("/proc/" + std::to_string(pid) + "/stat");
    // The last bracket ends the name: in "42 (a) b) S 7" the state is two places after it and the
    // parent four. The size check keeps both offsets within the string.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size())
        return false;
    state = stat[close + 2];
    parent = pid_t(std::atoi(stat.c_str() + close + 4));
    return true;
}

} // namespace

std::vector<pid_t> ProcessTree::descendants(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            // Names that are not numbers, such as "self", become 0 and are skipped.
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            char state = 0;
            pid_t parent = 0;
            if (pid > 0 && readStat(pid, state, parent) && state != 'Z')
                children.emplace(parent, pid);
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> next{root};
    // Found processes are queued as parents in turn, so a parent comes before its own descendants.
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        for (auto [at, end] = children.equal_range(parent); at != end; ++at) {
            found.push_back(at->second);
            next.push_back(at->second);
        }
    }
    return found;
}

std::string ProcessTree::name(pid_t pid)
{
    std::string comm = FileContents::read("/proc/" + std::to_string(pid) + "/comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm;
}

// Reaping discards the exit status, so a caller that needs it must wait for the child first.
bool ProcessTree::gone(pid_t pid)
{
    ::waitpid(pid, nullptr, WNOHANG);
    char state = 0;
    pid_t parent = 0;
    return !readStat(pid, state, parent) || state == 'Z' || state == 'X';
}

} // namespace pemblit::testsupport
