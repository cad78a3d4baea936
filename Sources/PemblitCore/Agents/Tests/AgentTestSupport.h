#pragma once

// Shared by the agent tests: a manual loop that real child processes post into, Node.js
// found on PATH, and temporary folders.

#include "PemblitCore/Agents/PosixSpawner.h"
#include "PemblitCore/JS/JSLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>

namespace pemblit::testing {

// A manual loop on virtual time. Side threads (readers, waiters) post into it; `until`
// runs what arrives until a condition holds, waiting in real time only for those posts.
class LoopDriver {
public:
    explicit LoopDriver(double start = 1000) : loop(start)
    {
        loop.onPost = [this] {
            std::lock_guard guard(m_lock);
            ++m_posts;
            m_posted.notify_all();
        };
    }

    // Runs tasks as they are posted until `done` is true; false after 20 s of real time.
    bool until(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            uint64_t seen;
            {
                std::lock_guard guard(m_lock);
                seen = m_posts;
            }
            loop.runUntilIdle();
            if (done())
                return true;
            // Conditions may also depend on what child processes write to files: look again
            // at least every 10 ms.
            std::unique_lock guard(m_lock);
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            m_posted.wait_until(guard, std::min(deadline, now + std::chrono::milliseconds(10)),
                                [&] { return m_posts != seen; });
        }
    }

    // Moves virtual time forward by `ms`, firing the timers that fall due.
    void advanceBy(double ms) { loop.advance(loop.now() + ms); }

    JSLoop loop;

private:
    std::mutex m_lock;
    std::condition_variable m_posted;
    uint64_t m_posts = 0;
};

// A PosixSpawner that remembers every command line and knows when each child closed, so a
// test can wait for the children that drivers leave behind before its loop goes away.
class TrackingSpawner : public ProcessSpawner {
public:
    class Tracked : public ChildProcess {
    public:
        explicit Tracked(std::shared_ptr<ChildProcess> inner) : m_inner(std::move(inner))
        {
            ChildProcessEvents& events = m_inner->events();
            events.stdout = [this](const ChildProcessEvents::Bytes& bytes) {
                if (auto callback = m_events.stdout)
                    callback(bytes);
            };
            events.stderr = [this](const ChildProcessEvents::Bytes& bytes) {
                if (auto callback = m_events.stderr)
                    callback(bytes);
            };
            events.stdoutEnd = [this] {
                if (auto callback = m_events.stdoutEnd)
                    callback();
            };
            events.error = [this](const JSError& error) {
                if (auto callback = m_events.error)
                    callback(error);
            };
            events.exit = [this](std::optional<int32_t> code, std::optional<JSString> signal) {
                if (auto callback = m_events.exit)
                    callback(code, signal);
            };
            events.close = [this](std::optional<int32_t> code, std::optional<JSString> signal) {
                closed = true;
                if (auto callback = m_events.close)
                    callback(code, signal);
            };
        }
        ChildProcessEvents& events() override { return m_events; }
        void write(const JSString& text) override { m_inner->write(text); }
        void end(const std::optional<JSString>& text) override { m_inner->end(text); }
        bool kill(int32_t signal) override { return m_inner->kill(signal); }

        bool closed = false;

    private:
        std::shared_ptr<ChildProcess> m_inner;
        ChildProcessEvents m_events;
    };

    struct Spawned {
        JSString command;
        std::vector<JSString> args;
        SpawnOptions options;
        std::shared_ptr<Tracked> child;
    };

    std::shared_ptr<ChildProcess> spawn(const JSString& command, const std::vector<JSString>& args,
                                        const SpawnOptions& options, JSLoop& loop) override
    {
        auto child = std::make_shared<Tracked>(m_posix.spawn(command, args, options, loop));
        spawned.push_back({command, args, options, child});
        return child;
    }
    bool allClosed() const
    {
        for (const Spawned& entry : spawned)
            if (!entry.child->closed)
                return false;
        return true;
    }

    std::vector<Spawned> spawned;

private:
    PosixSpawner m_posix;
};

inline std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "";
    size_t start = 0;
    while (start <= entries.size()) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos)
            end = entries.size();
        std::string candidate = entries.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return std::filesystem::weakly_canonical(candidate).string();
        start = end + 1;
    }
    return {};
}

inline std::string nodePath()
{
    static const std::string path = findOnPath("node");
    return path;
}

inline std::string fakesFolder() { return std::string(PEMBLIT_SOURCE_DIR) + "/Sources/PemblitCore/Agents/Tests/fakes"; }
inline std::string oraclesFolder()
{
    return std::string(PEMBLIT_SOURCE_DIR) + "/Sources/PemblitCore/Agents/Tests/oracles";
}

// Runs `node script` with the text on its standard input; its standard output, or an empty
// text when node is missing or fails.
inline std::string runNode(const std::string& script, const std::string& input)
{
    if (nodePath().empty())
        return {};
    LoopDriver driver;
    PosixSpawner spawner;
    SpawnOptions options{std::nullopt, {{JSString("PATH"), JSString("/usr/bin:/bin")}}, SpawnOptions::Stdio::pipe};
    auto child = spawner.spawn(JSString(nodePath()), {JSString(script)}, options, driver.loop);
    std::string out;
    bool closed = false;
    int32_t status = -1;
    child->events().stdout = [&](const ChildProcessEvents::Bytes& bytes) { out.append(bytes.begin(), bytes.end()); };
    child->events().close = [&](std::optional<int32_t> code, std::optional<JSString>) {
        closed = true;
        status = code.value_or(-1);
    };
    child->end(JSString(input));
    if (!driver.until([&] { return closed; }) || status != 0)
        return {};
    return out;
}

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pemblit-agents-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name, const std::string& contents, bool executable = false) const
    {
        std::string full = path + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << contents;
        if (executable)
            std::filesystem::permissions(full, std::filesystem::perms::owner_all);
        return full;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string path;
};

} // namespace pemblit::testing
