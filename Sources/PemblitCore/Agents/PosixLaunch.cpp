/*
 * Starts a program with posix_spawn after describing its descriptors, folder, signals and process
 * group. The result is posix_spawn's own, and the given descriptors stay open for the caller to
 * close.
 */
#include "PemblitCore/Agents/PosixLaunch.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>

namespace pemblit {

namespace {

// The pointers lead into `strings`, which must stay alive and unchanged while the list is used.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    for (std::string& text : strings)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

int PosixLaunch::spawn(pid_t& pid) const
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int given[3] = {input, output, error};
    for (int target = 0; target < 3; ++target) {
        if (given[target] >= 0)
            posix_spawn_file_actions_adddup2(&actions, given[target], target);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
    // Actions run in the order added: closing from 3 up any earlier would lose the given
    // descriptors before they were copied.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Group 0 means a new group numbered like the child's pid, which PosixChild::kill relies on
    // when it signals -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // Copied because posix_spawn wants writable char pointers and this method is const.
    std::vector<std::string> argv = arguments, envp = environment;
    std::vector<char*> argvPointers = pointers(argv), envpPointers = pointers(envp);
    const int result =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return result;
}

} // namespace pemblit
