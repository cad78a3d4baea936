/*
 * Starts node as a child process joined by two pipes and collects what it prints, for tests to
 * compare with. The request helpers end up in run: one pipes in a program, the others pass a file
 * of request lines and split the output. A run reads until the child's output ends and only then
 * waits for its exit status.
 */
#include "Support/NodeOracle.h"

#include "Support/TemporaryFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pemblit::testsupport {

namespace {

std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string entries = path ? path : "";
    size_t start = 0;
    // The bound is <= because an empty last entry starts at size(), still a valid substr position.
    // Empty entries are skipped: "/a::/b" gives spans 0-2, 3-3 and 4-6, and the middle one fails
    // end > start.
    while (start <= entries.size()) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos)
            end = entries.size();
        const std::string candidate = entries.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return std::filesystem::weakly_canonical(candidate).string();
        start = end + 1;
    }
    return {};
}

// Writing to a child that already quit must fail with EPIPE, not end the test run; the signal is
// held back on this thread and taken off again before the old mask returns.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved);
    }
    ~PipeSignalHeld()
    {
        timespec none{0, 0};
        // The zero timeout makes this a check, not a wait: a pending SIGPIPE is consumed, and the
        // loop stops once none is left. Restoring the mask first could deliver the signal.
        while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }

private:
    sigset_t m_pipe;
    sigset_t m_saved;
};

} // namespace

const std::string& NodeOracle::executable()
{
    // Set on the first call and kept, an empty result included, so a later change of PATH has no
    // effect.
    static const std::string path = findOnPath("node");
    return path;
}

std::string NodeOracle::source(const std::string& relative)
{
    return std::string(PEMBLIT_SOURCE_DIR) + "/" + relative;
}

NodeOracle::Run NodeOracle::run(const std::vector<std::string>& arguments, const std::string& input,
                                const std::optional<std::vector<std::string>>& environment)
{
    Run result;
    if (!available())
        return result;
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps these descriptors out of node, while the dup2 copies lose the flag and
    // stay. Had node inherited toChild[1], its standard input would never end.
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return result;
    }

    std::vector<std::string> words{executable()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once words is complete, since growing the vector could move its
    // strings.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A child inherits the signal mask, and SIGPIPE is about to be blocked on this thread, so node
    // is given an empty mask.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    PipeSignalHeld held;
    pid_t pid = -1;
    // A given but empty environment starts node with no variables; only an absent one passes on
    // ours.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(),
                                      environment ? envp.data() : environ);
    // The child's pipe ends are closed here next: with fromChild[1] still open in this process,
    // read would never report the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return result;
    }
    result.started = true;

    // Feed the input and drain the output together, so neither side waits on a full pipe.
    int writeEnd = toChild[1];
    size_t written = 0;
    if (input.empty()) {
        ::close(writeEnd);
        writeEnd = -1;
    }
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {writeEnd, POLLOUT, 0}};
        if (::poll(fds, writeEnd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (writeEnd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t count = ::write(writeEnd, input.data() + written, input.size() - written);
            if (count > 0)
                written += static_cast<size_t>(count);
            // An error such as EPIPE ends the feeding but not the loop, so output node wrote
            // before quitting is still read. Closing after the last byte gives node its end of
            // input.
            if ((count < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) {
                ::close(writeEnd);
                writeEnd = -1;
            }
        }
        // POLLHUP can come without POLLIN once the output has ended; the read then returns 0 and
        // the loop ends.
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t count = ::read(fromChild[0], buffer, sizeof buffer);
            if (count > 0)
                result.output.append(buffer, static_cast<size_t>(count));
            else if (count == 0 || errno != EINTR)
                break;
        }
    }
    if (writeEnd >= 0)
        ::close(writeEnd);
    ::close(fromChild[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

NodeOracle::Run NodeOracle::evaluate(const std::string& program)
{
    return run({"-"}, program);
}

std::optional<std::vector<std::string>> NodeOracle::answers(const std::string& script,
                                                            const std::vector<std::string>& requests)
{
    if (!available())
        return std::nullopt;
    // Has to outlive the run below, as its destructor deletes the request file.
    TemporaryFolder folder("pemblit-oracle");
    std::string text;
    for (const std::string& request : requests)
        text += request + '\n';
    const std::string requestFile = folder.write("requests.txt", text);
    const Run answered = run({script, requestFile});
    if (!answered.ok())
        return std::nullopt;
    return lines(answered.output);
}

std::vector<std::string> NodeOracle::expectAnswers(const std::string& script,
                                                   const std::vector<std::string>& requests)
{
    auto answered = answers(script, requests);
    EXPECT_TRUE(answered.has_value()) << "node failed on " << script;
    return answered.value_or(std::vector<std::string>{});
}

std::vector<std::string> NodeOracle::lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b"; a final newline adds no empty line, and an empty text gives
    // none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace pemblit::testsupport
