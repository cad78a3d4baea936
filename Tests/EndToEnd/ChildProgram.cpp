/*
 * Starts a program with posix_spawn, connects its standard streams to pipes or files and controls
 * it until it ends. The child leads its own process group, which lets the destructor kill what it
 * started along with it. wait() stores the exit status in m_status, and from then on the pid is no
 * longer signalled or waited for on its own.
 */
#include "ChildProgram.h"

#include "Support/ProcessTree.h"
#include "Support/SpawnWords.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pemblit::endtoend {

using namespace std::chrono;

ChildProgram::ChildProgram(const std::vector<std::string>& arguments, const Environment& environment,
                           const std::string& log, Options options)
{
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // Close-on-exec keeps the raw pipe ends out of the child; the copies dup2 makes on 0 and 1
    // lack the flag and stay open.
    if (options.input && ::pipe2(input, O_CLOEXEC) != 0)
        return;
    if (options.readOutput && ::pipe2(output, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input)
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the order added, so the log must be open on 2 before 1 is made a copy of
    // it.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (options.readOutput)
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    else
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 gives the child a new group whose id equals its pid, the one the destructor
    // addresses as -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals survive exec, so both are reset; otherwise the program could
    // miss a SIGTERM because of the test process's settings.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);

    const pemblit::testsupport::SpawnWords argv(arguments);
    const pemblit::testsupport::SpawnWords envp(environment);
    // posix_spawn does not search PATH, so the first argument has to be a path.
    if (::posix_spawn(&m_pid, argv.front().c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (options.input) {
        ::close(input[0]);
        m_input = input[1];
    }
    if (options.readOutput) {
        ::close(output[1]);
        // The parent's write end is closed by now, so reading can reach end of file once the
        // child's side is closed.
        m_output.reset(output[0]);
    }
}

ChildProgram::~ChildProgram()
{
    closeInput();
    m_output.close();
    if (m_pid > 0) {
        // Its children may have groups of their own; a test that failed half-way leaves none behind.
        if (!m_status)
            for (const pid_t child : pemblit::testsupport::ProcessTree::descendants(m_pid))
                ::kill(child, SIGKILL);
        ::kill(-m_pid, SIGKILL);
        if (!m_status)
            ::waitpid(m_pid, nullptr, 0);
    }
}

void ChildProgram::write(const std::string& text) { pemblit::testsupport::writeAll(m_input, text); }

void ChildProgram::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

std::optional<std::string> ChildProgram::readLine(milliseconds within) { return m_output.next(within); }

void ChildProgram::signal(int number) const
{
    // Once the status is collected, the system may give the pid to another process.
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, number);
}

std::optional<int> ChildProgram::wait(milliseconds within)
{
    if (m_pid > 0 && !m_status)
        if (std::optional<int> status = pemblit::testsupport::waitStatusWithin(m_pid, within))
            m_status = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    return m_status;
}

} // namespace pemblit::endtoend
