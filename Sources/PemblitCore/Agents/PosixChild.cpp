/*
 * Runs one child process and turns what happens to it into callbacks on the loop. start resolves
 * the program, makes the pipes and launches it, then leaves threads to read its outputs and wait
 * for its exit. Those threads hold the object through shared_from_this, so a shared_ptr must own
 * it before start is called. The close callback comes after the exit and the end of both piped
 * outputs, or from fail when nothing could be started.
 */
#include "PemblitCore/Agents/PosixChild.h"

#include "PemblitCore/Agents/PosixLaunch.h"
#include "PemblitCore/Agents/PosixSpawner.h"
#include "PemblitCore/Engine/Shell/Signals.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/Dispatch/SerialQueue.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pemblit {

namespace {

// Entries still at -1 were never opened, so this works after any number of the pipe2 calls
// succeeded.
void closeAll(int (&pipes)[3][2])
{
    for (auto& pipe : pipes)
        for (int& fd : pipe)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
}

} // namespace

PosixChild::PosixChild(JSString command, JSLoop& loop, bool piped)
    : m_command(std::move(command)), m_loop(loop), m_piped(piped)
{}

PosixChild::~PosixChild()
{
    // Only reached when no write is queued any more: close what end() never took.
    if (m_input >= 0 && !m_inputClosed) ::close(m_input);
}

pid_t PosixChild::pid() const
{
    std::lock_guard guard(m_lock);
    return m_pid;
}

JSString PosixChild::errnoName(int32_t error)
{
    static const std::pair<int, const char*> table[] = {
        {EPERM, "EPERM"},   {ENOENT, "ENOENT"}, {E2BIG, "E2BIG"},     {ENOEXEC, "ENOEXEC"},
        {ENOMEM, "ENOMEM"}, {EACCES, "EACCES"}, {ENOTDIR, "ENOTDIR"}, {ENFILE, "ENFILE"},
        {EMFILE, "EMFILE"}, {EAGAIN, "EAGAIN"}, {ELOOP, "ELOOP"},     {ENAMETOOLONG, "ENAMETOOLONG"},
        {EINVAL, "EINVAL"},
    };
    for (const auto& [number, name] : table)
        if (number == error) return JSString(name);
    return JSString("E" + std::to_string(error));
}

void PosixChild::start(const std::vector<JSString>& args, const SpawnOptions& options)
{
    auto resolved = PosixSpawner::resolve(m_command, options.environment);
    if (auto* error = std::get_if<int>(&resolved)) {
        fail(*error);
        return;
    }
    const std::string& path = std::get<std::string>(resolved);

    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    PosixLaunch launch;
    if (m_piped) {
        for (auto& pipe : pipes) {
            // O_CLOEXEC keeps these ends out of other programs started meanwhile, where a stray
            // write end would hold back end of file. The copies made on 0, 1 and 2 for this child
            // do not carry the flag.
            if (::pipe2(pipe, O_CLOEXEC) != 0) {
                int error = errno;
                closeAll(pipes);
                fail(error);
                return;
            }
        }
        launch.input = pipes[0][0];
        launch.output = pipes[1][1];
        launch.error = pipes[2][1];
    }
    launch.program = path;
    if (options.cwd) launch.folder = options.cwd->utf8();
    // argv[0] is the command as the caller wrote it, not the resolved path.
    launch.arguments.push_back(m_command.utf8());
    for (const JSString& arg : args)
        launch.arguments.push_back(arg.utf8());
    for (const auto& [key, value] : options.environment)
        launch.environment.push_back(key.utf8() + "=" + value.utf8());

    pid_t pid = 0;
    int result = launch.spawn(pid);

    // The child has its own copies now. If the output write ends stayed open here, the readers
    // would never reach end of file.
    if (m_piped) {
        ::close(pipes[0][0]);
        ::close(pipes[1][1]);
        ::close(pipes[2][1]);
    }
    if (result != 0) {
        if (m_piped) {
            ::close(pipes[0][1]);
            ::close(pipes[1][0]);
            ::close(pipes[2][0]);
        }
        fail(result);
        return;
    }
    {
        // Must come before the waiter thread starts, because waitForExit takes the pid from here.
        std::lock_guard guard(m_lock);
        m_pid = pid;
        m_started = true;
        m_input = m_piped ? pipes[0][1] : -1;
    }
    auto self = shared_from_this();
    if (m_piped) {
        // Set before the readers start, since the last post of each counts it down.
        m_openOutputs = 2;
        int out = pipes[1][0], err = pipes[2][0];
        std::thread([self, out] { self->readOutput(out, true); }).detach();
        std::thread([self, err] { self->readOutput(err, false); }).detach();
    }
    std::thread([self] { self->waitForExit(); }).detach();
}

// Posts the callbacks so that none runs inside start. They are looked up when the task runs, so
// ones set after start returns are still found. A missing program foo gives "spawn foo ENOENT";
// close follows in a second post, after error.
void PosixChild::fail(int error)
{
    JSError failure(JSString("spawn ") + m_command + JSString(" ") + errnoName(error));
    m_openOutputs = -1;
    auto self = shared_from_this();
    m_loop.post([self, failure] {
        if (auto callback = self->m_events.error) callback(failure);
        if (self->m_piped)
            if (auto callback = self->m_events.stdoutEnd) callback();
        self->m_loop.post([self] {
            if (auto callback = self->m_events.close) callback(-2, std::nullopt);
        });
    });
}

// End of file arrives only when every holder of the write end has closed it, so a grandchild that
// inherited the output can delay it well past the child's exit.
void PosixChild::readOutput(int fd, bool isStdout)
{
    std::vector<uint8_t> buffer(65536);
    while (true) {
        ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            ChildProcessEvents::Bytes chunk(buffer.begin(), buffer.begin() + count);
            auto self = shared_from_this();
            m_loop.post([self, isStdout, chunk = std::move(chunk)] {
                // A copy is called, so the callback may replace or clear its own entry in m_events
                // while it runs.
                auto callback = isStdout ? self->m_events.stdout : self->m_events.stderr;
                if (callback) callback(chunk);
            });
            continue;
        }
        // Only an interrupted read is repeated; end of file and any other error both end this
        // output.
        if (count < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    auto self = shared_from_this();
    m_loop.post([self, isStdout] {
        if (isStdout)
            if (auto callback = self->m_events.stdoutEnd) callback();
        self->m_openOutputs -= 1;
        self->closeCheck();
    });
}

void PosixChild::waitForExit()
{
    pid_t pid = this->pid();
    // Wait without reaping, then reap under the lock: kill() holds the same lock, so it can
    // never signal a pid that the system has already handed to another process.
    siginfo_t info{};
    int waited;
    do {
        waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (waited != 0 && errno == EINTR);
    ExitStatus status;
    {
        std::lock_guard guard(m_lock);
        m_exited = true;
        int raw = 0;
        pid_t reaped = -1;
        if (waited == 0) {
            do {
                reaped = ::waitpid(pid, &raw, 0);
            } while (reaped < 0 && errno == EINTR);
        }
        // A failed wait leaves both absent: it says nothing about how the child ended.
        if (reaped == pid) {
            // Exactly one field is set: exit(3) gives code 3 and no signal, while a child ended by
            // SIGKILL gives the signal's name and no code.
            if (WIFSIGNALED(raw))
                status.signal = Signals::name(WTERMSIG(raw));
            else
                status.code = WEXITSTATUS(raw);
        }
    }
    auto self = shared_from_this();
    m_loop.post([self, status] {
        self->m_exitStatus = status;
        self->m_exitDelivered = true;
        if (auto callback = self->m_events.exit) callback(status.code, status.signal);
        self->closeCheck();
    });
}

// Runs after the exit and after each output's end, whichever order they come in, and only the last
// one gets through. With pipes m_openOutputs goes 2, 1, 0; without them it is 0 from the start, so
// the exit alone is enough. Resetting both fields keeps close from being delivered twice.
void PosixChild::closeCheck()
{
    if (!m_exitDelivered || m_openOutputs != 0) return;
    m_exitDelivered = false;
    m_openOutputs = -1;
    // Releases the input descriptor if the owner never ended it; after an earlier end() this does
    // nothing.
    end();
    if (auto callback = m_events.close) callback(m_exitStatus.code, m_exitStatus.signal);
}

// Runs on the writer queue because a write to a full pipe blocks until the child reads. One call
// may take only part of the bytes, hence the loop. Getting EPIPE here depends on SIGPIPE being
// ignored, which PosixSpawner::spawn arranges.
void PosixChild::writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return; // the child closed its input (EPIPE) or the pipe failed: drop the rest
        }
    }
}

void PosixChild::write(const JSString& text)
{
    std::lock_guard guard(m_lock);
    if (m_input < 0 || m_inputClosed) return;
    // The queue is made on first use, so end() can take its absence as proof that no write is
    // pending.
    if (!m_writer) m_writer = std::make_shared<SerialQueue>("pemblit.child.stdin");
    int fd = m_input;
    auto self = shared_from_this();
    m_writer->async([self, fd, bytes = text.utf8()] { self->writeAll(fd, bytes); });
}

void PosixChild::end(const std::optional<JSString>& text)
{
    std::lock_guard guard(m_lock);
    bool wasClosed = m_inputClosed;
    // Set at once although the descriptor may be closed later on the queue: further writes are
    // dropped, and a second end() cannot close the number again.
    m_inputClosed = true;
    if (m_input < 0 || wasClosed) return;
    int fd = m_input;
    if (!m_writer && !text) {
        ::close(fd); // nothing queued before it, and closing a pipe end never blocks
        return;
    }
    if (!m_writer) m_writer = std::make_shared<SerialQueue>("pemblit.child.stdin");
    auto self = shared_from_this();
    std::string bytes = text ? text->utf8() : std::string();
    // Queued behind the earlier writes, so the child receives all of them before it sees end of
    // file.
    m_writer->async([self, fd, bytes = std::move(bytes)] {
        if (!bytes.empty()) self->writeAll(fd, bytes);
        ::close(fd);
    });
}

bool PosixChild::kill(int32_t signal)
{
    std::lock_guard guard(m_lock);
    // Before a start m_pid is 0, and signalling -0 would hit the helper's own process group.
    if (!m_started) return false;
    // The group outlives its leader while a grandchild runs; the system hands out no pid that is
    // still in use as a group id, so the group can be signalled after the leader was reaped.
    if (m_exited) {
        ::kill(-m_pid, signal);
        return false;
    }
    // The child alone is tried when its group cannot be signalled.
    return ::kill(-m_pid, signal) == 0 || ::kill(m_pid, signal) == 0;
}

} // namespace pemblit
