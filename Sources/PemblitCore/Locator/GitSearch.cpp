/*
 * Runs a child process in the background and hands its NUL-separated output over as a list of
 * paths. start() checks the arguments, spawns the child, arms a kill timer and leaves the rest to
 * a detached thread, which reads the output, reaps the child, cancels the timer and calls
 * deliver(). result() blocks until the paths are there, or computes them itself when the search
 * was built from a function. One lock guards the paths; another, in Child, keeps signalling and
 * reaping apart.
 */
#include "PemblitCore/Locator/GitSearch.h"

#include "PemblitCore/Agents/NodeArguments.h"
#include "PemblitCore/Agents/PosixLaunch.h"
#include "PemblitCore/Engine/Shell/Signals.h"
#include "PemblitCore/Dispatch/SerialQueue.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pemblit {

namespace {

// Kill jobs only wait and signal, so one queue of their own keeps them on time however many
// lookups are blocked elsewhere.
SerialQueue& killQueue()
{
    // Never deleted, so the queue outlives static destruction while detached threads may still use
    // it.
    static SerialQueue* queue = new SerialQueue("pemblit.locator.kill");
    return *queue;
}

std::function<void()> defaultKillTimer(double delay, std::function<void()> job)
{
    // The delay is in milliseconds; going through microseconds keeps fractions, so 1.5 becomes
    // 1500.
    SerialQueue::WorkItem item =
        killQueue().asyncAfter(std::chrono::microseconds(static_cast<int64_t>(delay * 1000)), std::move(job));
    return [item]() mutable { item.cancel(); };
}

bool isUTF8Locale(const char* value)
{
    if (value == nullptr) return false;
    std::string lower;
    // The cast matters because tolower is undefined for negative char values.
    for (const char* c = value; *c; ++c)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

const char* environmentValue(const char* name)
{
    const char* value = ::getenv(name);
    // An empty variable counts as unset, so the search for the locale moves on to the next one.
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

GitSearch::GitSearch(Files files) : m_files(std::move(files)) {}

std::vector<JSString> GitSearch::result()
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_paths && m_files) {
        // The first caller takes the function out under the lock and runs it unlocked. Others then
        // find m_files empty and wait below, so it runs only once.
        Files files = std::move(m_files);
        m_files = nullptr;
        hold.unlock();
        std::vector<JSString> paths = files();
        hold.lock();
        m_paths = std::move(paths);
        m_ready.notify_all();
    }
    m_ready.wait(hold, [this] { return m_paths.has_value(); });
    return *m_paths;
}

void GitSearch::deliver(std::vector<JSString> paths)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_paths = std::move(paths);
    m_ready.notify_all();
}

std::optional<JSError> GitSearch::spawnError(const std::vector<JSString>& args, const JSString& cwd)
{
    return NodeArguments::spawnError(args, cwd);
}

JSString GitSearch::inspected(const JSString& text)
{
    return NodeArguments::inspected(text);
}

JSString GitSearch::quoted(const JSString& text)
{
    return NodeArguments::quoted(text);
}

std::vector<std::string> GitSearch::childEnvironment(const std::optional<Environment>& environment)
{
    std::vector<std::string> out;
    // A given environment is used as it is: nothing is inherited and no locale is added.
    if (environment) {
        for (const auto& [name, value] : *environment)
            out.push_back(name.utf8() + "=" + value.utf8());
        return out;
    }
    // The locale in force is the first of LC_ALL, LC_CTYPE and LANG that is set.
    const char* locale = environmentValue("LC_ALL");
    if (!locale) locale = environmentValue("LC_CTYPE");
    if (!locale) locale = environmentValue("LANG");
    const bool addLocale = !isUTF8Locale(locale);
    for (char** entry = environ; entry && *entry; ++entry) {
        // The old entry has to go, or the child would get LC_ALL twice. LC_ALL overrides LC_CTYPE
        // and LANG, so those can stay.
        if (addLocale && std::strncmp(*entry, "LC_ALL=", 7) == 0) continue;
        out.emplace_back(*entry);
    }
    if (addLocale) out.emplace_back("LC_ALL=C.UTF-8");
    return out;
}

std::shared_ptr<GitSearch::Child> GitSearch::Child::spawn(const JSString& executable,
                                                          const std::vector<JSString>& args,
                                                          const JSString& cwd,
                                                          const std::optional<Environment>& environment)
{
    int fds[2];
    // Close-on-exec keeps the pipe out of other children started meanwhile; a copy of the write
    // end there would hold back end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;

    PosixLaunch launch;
    launch.program = executable.utf8();
    launch.folder = cwd.utf8();
    launch.arguments.push_back(launch.program);
    for (const JSString& arg : args)
        launch.arguments.push_back(arg.utf8());
    launch.environment = childEnvironment(environment);
    launch.output = fds[1];

    pid_t pid = 0;
    // The parent's write end must be closed once the child has its own, or the read in finish()
    // would never end.
    const int failed = launch.spawn(pid);
    ::close(fds[1]);
    if (failed != 0) {
        ::close(fds[0]);
        return nullptr;
    }
    auto child = std::make_shared<Child>();
    child->pid = pid;
    child->output = fds[0];
    return child;
}

// Call once. It reads to the end before waiting, because a child blocked on a full pipe would
// never exit.
std::pair<std::vector<uint8_t>, int> GitSearch::Child::finish()
{
    std::vector<uint8_t> bytes;
    constexpr size_t chunk = 65536;
    while (true) {
        const size_t at = bytes.size();
        // Grows by a full chunk and trims to what arrived: a first read of 10 bytes goes from
        // 65536 back to 10.
        bytes.resize(at + chunk);
        const ssize_t got = ::read(output, bytes.data() + at, chunk);
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        bytes.resize(at + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got <= 0) break;
    }
    ::close(output);
    output = -1;
    // Wait without reaping, then reap and mark it under the lock that the kill timer holds, so the
    // timer can never signal a pid the system has handed to another process.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    int status = 0;
    // Taken only after the child has exited. Holding it during the wait above would shut out the
    // kill timer just when it is needed.
    std::lock_guard<std::mutex> hold(lock);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
    return {std::move(bytes), status};
}

std::shared_ptr<GitSearch> GitSearch::start(const JSString& root, const std::vector<JSString>& args,
                                            const std::optional<Environment>& environment,
                                            const JSString& executable, std::shared_ptr<GitObserver> observer,
                                            KillTimer killTimer)
{
    // Bad arguments throw before the observer hears of a run; a failed launch is instead reported
    // to it and yields an empty list.
    if (std::optional<JSError> refused = spawnError(args, root)) throw *refused;
    std::shared_ptr<GitRun> run = observer ? observer->spawned(executable, args, root, timeout) : nullptr;
    std::shared_ptr<Child> child = Child::spawn(executable, args, root, environment);
    if (!child) {
        if (run) run->failed();
        return std::make_shared<GitSearch>([] { return std::vector<JSString>(); });
    }

    std::shared_ptr<GitSearch> search(new GitSearch());
    if (!killTimer) killTimer = defaultKillTimer;
    std::function<void()> cancelKill = killTimer(timeout, [child, run] {
        {
            std::lock_guard<std::mutex> hold(child->lock);
            if (child->reaped) return;
            // The group: whatever git started goes too.
            ::kill(-child->pid, SIGTERM);
        }
        // Called after the lock is released, so a slow observer cannot hold up finish().
        if (run) run->killed();
    });

    auto reader = [child, run, search, cancelKill = std::move(cancelKill)] {
        auto [output, status] = child->finish();
        if (cancelKill) cancelKill();
        std::optional<int32_t> code;
        std::optional<JSString> signal;
        // The low seven bits hold the signal: status 15 means killed by signal 15, while 256 has
        // none and gives exit code 1.
        const bool bySignal = (status & 0x7F) != 0 && (status & 0x7F) != 0x7F;
        if (bySignal)
            signal = Signals::name(status & 0x7F);
        else
            code = (status >> 8) & 0xFF;
        if (run) run->closed(output, code, signal);
        std::vector<JSString> paths;
        // Output of a child ended by a signal may be cut off, so no paths are taken from it. A
        // nonzero exit code does not discard them.
        if (!bySignal) {
            const JSString text = JSString::fromUTF8(output.data(), output.size());
            // The explicit length is needed, since a bare NUL literal would read as empty. "a",
            // NUL, "b", NUL splits into a, b and an empty piece, which is dropped.
            for (JSString& piece : text.split(JSString(std::u16string_view(u"\0", 1))))
                if (!piece.isEmpty()) paths.push_back(std::move(piece));
        }
        search->deliver(std::move(paths));
    };
    try {
        // The thread gets a copy, so reader is still intact for the fallback.
        std::thread(reader).detach();
    } catch (const std::system_error&) {
        // No thread to spare: read here; the kill timer still bounds the wait.
        reader();
    }
    return search;
}

} // namespace pemblit
