#pragma once

// GitSearch: one `git grep` child process and the paths it printed. A search never fails once
// its arguments are valid: a git that cannot start, fails, overruns its time-out (it gets
// SIGTERM after 1500 ms) or finds nothing gives the empty list.
//
// The child's output is read, and the child reaped, on a thread of its own; the kill job waits
// on a timer queue of its own, so neither can be starved by blocked lookups. `result()` blocks
// until the list is there.

#include "PemblitCore/Engine/Shell/GitObserver.h"
#include "PemblitCore/JS/JSError.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace pemblit {

class GitSearch {
public:
    using Environment = std::map<JSString, JSString>;
    using Files = std::function<std::vector<JSString>()>;
    // Runs `job` once after `delay` ms unless the returned function cancels it first.
    using KillTimer = std::function<std::function<void()>(double delay, std::function<void()> job)>;

    static constexpr double timeout = 1500;

    // One started git process.
    class Child {
    public:
        pid_t pid = 0;
        int output = -1;
        std::mutex lock;
        bool reaped = false; // guarded by lock

        // Starts the program directly (no PATH search, no shell) in `cwd`: standard input and
        // error on /dev/null, standard output a pipe, no other descriptor inherited, default
        // signal handling. None when the pipe or the process cannot be made.
        static std::shared_ptr<Child> spawn(const JSString& executable, const std::vector<JSString>& args,
                                            const JSString& cwd,
                                            const std::optional<Environment>& environment);
        // Reads the whole output, waits for the child and marks it reaped: bytes and wait status.
        std::pair<std::vector<uint8_t>, int> finish();
    };

    // A search whose list comes from `files`, run on the first call of `result()`.
    explicit GitSearch(Files files);
    GitSearch(const GitSearch&) = delete;
    GitSearch& operator=(const GitSearch&) = delete;

    // Throws only the argument-validation JSError (a NUL in an argument or in `root`); nothing
    // is started then and the observer is not told. `killTimer` replaces the default timer.
    static std::shared_ptr<GitSearch> start(const JSString& root, const std::vector<JSString>& args,
                                            const std::optional<Environment>& environment,
                                            const JSString& executable, std::shared_ptr<GitObserver> observer,
                                            KillTimer killTimer = {});

    // The matching paths in git's order; blocks until the search has ended. Never throws.
    std::vector<JSString> result();

    // Node.js's texts for refused spawn arguments, and its rendering of a string in them.
    static std::optional<JSError> spawnError(const std::vector<JSString>& args, const JSString& cwd);
    static JSString inspected(const JSString& text);
    static JSString quoted(const JSString& text);

    // The environment a child gets: the given one, or this process's own with a UTF-8 locale
    // added when it has none (git's case folding of non-ASCII text needs one).
    static std::vector<std::string> childEnvironment(const std::optional<Environment>& environment);

private:
    GitSearch() = default;
    void deliver(std::vector<JSString> paths);

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::optional<std::vector<JSString>> m_paths; // guarded by m_lock
    Files m_files;                                // run once by the first reader of result()
};

} // namespace pemblit
