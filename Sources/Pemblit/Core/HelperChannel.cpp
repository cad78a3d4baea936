#include "Pemblit/Core/HelperChannel.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace Pemblit {

HelperChannel::HelperChannel(QObject* parent) : QObject(parent)
{
    // A write after the helper has gone must fail with EPIPE, not end the application.
    std::signal(SIGPIPE, SIG_IGN);
}

HelperChannel::~HelperChannel()
{
    closeInput();
    // Stop the helper before waiting for the writes: a helper that no longer reads would
    // otherwise hold a blocked write forever.
    if (m_pid > 0) {
        std::unique_lock lock(m_mutex);
        if (!m_reaped) {
            ::kill(m_pid, SIGTERM);
            if (!m_ended.wait_for(lock, std::chrono::seconds(2), [&] { return m_reaped; }))
                ::kill(m_pid, SIGKILL);
        }
    }
    drainWrites();
    if (m_waiter.joinable())
        m_waiter.join();
    if (m_outputFd >= 0)
        ::close(m_outputFd);
}

std::optional<std::string> HelperChannel::launch(const std::string& program,
                                                 const HelperEnvironment::Environment& environment)
{
    if (m_pid > 0)
        return std::string("The helper is already running.");
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return std::string(std::strerror(errno));
    if (::pipe2(output, O_CLOEXEC) != 0) {
        int error = errno;
        ::close(input[0]);
        ::close(input[1]);
        return std::string(std::strerror(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child starts with SIGPIPE at its default, whatever this process set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    pid_t pid = -1;
    int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    if (result != 0) {
        ::close(input[1]);
        ::close(output[0]);
        return std::string(std::strerror(result));
    }

    m_pid = pid;
    m_outputFd = output[0];
    ::fcntl(m_outputFd, F_SETFL, ::fcntl(m_outputFd, F_GETFL) | O_NONBLOCK);
    int inputFd = input[1];
    m_writeQueue.async([this, inputFd] { m_inputFd = inputFd; });

    m_notifier = new QSocketNotifier(m_outputFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });

    QPointer<HelperChannel> self(this);
    m_waiter = std::thread([this, pid, self] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard lock(m_mutex);
            m_reaped = true;
        }
        m_ended.notify_all();
        // The destructor joins this thread before the object goes, so `this` is alive here.
        QMetaObject::invokeMethod(this, [this] { exited(); }, Qt::QueuedConnection);
    });
    return std::nullopt;
}

bool HelperChannel::isStateLine(std::string_view line)
{
    // The helper writes "type" first; a line in another form is simply never skipped.
    return line.starts_with(R"({"type":"state",)");
}

HelperChannel::Read HelperChannel::readAvailable()
{
    // One bounded slice per wake-up, so the event loop runs between slices; a helper that
    // writes faster than the window reads waits on the full pipe instead of growing memory.
    char buffer[65536];
    std::vector<std::string> lines;
    size_t budget = sliceBytes;
    Read result = Read::more;
    while (budget > 0) {
        ssize_t n = ::read(m_outputFd, buffer, std::min(sizeof buffer, budget));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = Read::drained; // EAGAIN: the rest comes with the next notification
            break;
        }
        if (n == 0) {
            m_notifier->setEnabled(false);
            result = Read::ended;
            break;
        }
        budget -= size_t(n);
        m_lines.append(std::string_view(buffer, size_t(n)));
        std::string line;
        while (m_lines.takeLine(line))
            lines.push_back(std::move(line));
    }
    for (; m_reportedDropped < m_lines.dropped(); ++m_reportedDropped)
        qWarning("Pemblit: dropped a line of the helper's output longer than %d MiB",
                 int(LineBuffer::defaultCap >> 20));

    // Each state replaces the whole mirrored state: of several waiting, only the newest counts.
    size_t newestState = lines.size();
    for (size_t i = lines.size(); i-- > 0;)
        if (isStateLine(lines[i])) {
            newestState = i;
            break;
        }
    QPointer<HelperChannel> self(this);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i < newestState && isStateLine(lines[i]))
            continue;
        if (onLine)
            onLine(lines[i]);
        if (!self)
            return Read::gone;
    }
    return result;
}

void HelperChannel::exited()
{
    // Output still in the pipe belongs to the helper's last words: read it first, a slice per turn.
    if (m_notifier && m_notifier->isEnabled()) {
        Read read = readAvailable();
        if (read == Read::gone)
            return;
        if (read == Read::more) {
            QMetaObject::invokeMethod(this, [this] { exited(); }, Qt::QueuedConnection);
            return;
        }
    }
    if (onExit)
        onExit();
}

void HelperChannel::write(std::string bytes)
{
    m_writeQueue.async([this, bytes = std::move(bytes)] {
        size_t done = 0;
        while (m_inputFd >= 0 && done < bytes.size()) {
            ssize_t n = ::write(m_inputFd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // The helper has gone (EPIPE) or the pipe is broken: stop writing for good.
                ::close(m_inputFd);
                m_inputFd = -1;
                return;
            }
            done += size_t(n);
        }
    });
}

void HelperChannel::closeInput()
{
    m_writeQueue.async([this] {
        if (m_inputFd >= 0)
            ::close(m_inputFd);
        m_inputFd = -1;
    });
}

void HelperChannel::drainWrites()
{
    m_writeQueue.sync([] {});
}

void HelperChannel::terminate()
{
    std::lock_guard lock(m_mutex);
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, SIGTERM);
}

} // namespace Pemblit
