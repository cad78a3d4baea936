#pragma once

// Shared by the agent tests: a manual loop that real child processes post into, Node.js
// found on PATH, and temporary folders.

#include "PemblitCore/Agents/PosixSpawner.h"
#include "PemblitCore/Clients/AgentStatus.h"
#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSPromise.h"
#include "Support/NodeOracle.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>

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
            if (done()) return true;
            // Conditions may also depend on what child processes write to files: look again
            // at least every 10 ms.
            std::unique_lock guard(m_lock);
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return false;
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

// What a promise settled with, once it has.
template <class T> struct Outcome {
    std::optional<typename JSPromise<T>::Result> result;
    bool done() const { return result.has_value(); }
    std::string error() const
    {
        return result && !result->ok() ? describeError(result->error()) : std::string();
    }
};

template <class T> std::shared_ptr<Outcome<T>> watch(const JSPromise<T>& promise)
{
    auto outcome = std::make_shared<Outcome<T>>();
    promise.observe([outcome](const typename JSPromise<T>::Result& result) { outcome->result = result; });
    return outcome;
}

// A sign-in check against the fake agent playing `scenario`, and the status it must answer.
struct StatusCase {
    const char* scenario;
    AgentStatus status;
};

// Runs `check` once for each case, with the fake playing the case's scenario.
inline void expectStatuses(LoopDriver& driver, std::string& scenario,
                           const std::function<JSPromise<AgentStatus>()>& check,
                           std::initializer_list<StatusCase> cases)
{
    for (const StatusCase& c : cases) {
        scenario = c.scenario;
        auto status = watch(check());
        ASSERT_TRUE(driver.until([&] { return status->done(); })) << c.scenario;
        EXPECT_EQ(status->result->value(), c.status) << c.scenario;
    }
}

// A check whose fake never answers settles with a time-out after 10 s of loop time, not before;
// `started` tells when the fake has been reached.
inline void expectCheckTimesOut(LoopDriver& driver, const std::function<JSPromise<AgentStatus>()>& check,
                                const std::function<bool()>& started)
{
    auto status = watch(check());
    ASSERT_TRUE(driver.until(started));
    driver.advanceBy(9999);
    EXPECT_FALSE(status->done());
    driver.advanceBy(1);
    ASSERT_TRUE(status->done());
    EXPECT_EQ(status->result->value(), AgentStatus::error("timeout"));
}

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
                if (auto callback = m_events.stdout) callback(bytes);
            };
            events.stderr = [this](const ChildProcessEvents::Bytes& bytes) {
                if (auto callback = m_events.stderr) callback(bytes);
            };
            events.stdoutEnd = [this] {
                if (auto callback = m_events.stdoutEnd) callback();
            };
            events.error = [this](const JSError& error) {
                if (auto callback = m_events.error) callback(error);
            };
            events.exit = [this](std::optional<int32_t> code, std::optional<JSString> signal) {
                if (auto callback = m_events.exit) callback(code, signal);
            };
            events.close = [this](std::optional<int32_t> code, std::optional<JSString> signal) {
                closed = true;
                if (auto callback = m_events.close) callback(code, signal);
            };
        }
        ChildProcessEvents& events() override { return m_events; }
        void write(const JSString& text) override { m_inner->write(text); }
        void end(const std::optional<JSString>& text) override { m_inner->end(text); }
        bool kill(int32_t signal) override { return m_inner->kill(signal); }

        // Closed, and no reader or waiter thread holds the child any more (they may still be
        // returning from their last post to the loop until then).
        bool settled() const { return closed && m_inner.use_count() == 1; }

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
            if (!entry.child->settled()) return false;
        return true;
    }

    std::vector<Spawned> spawned;

private:
    PosixSpawner m_posix;
};

inline const std::string& nodePath()
{
    return testsupport::NodeOracle::executable();
}

inline std::string fakesFolder()
{
    return std::string(PEMBLIT_SOURCE_DIR) + "/Sources/PemblitCore/Agents/Tests/fakes";
}
inline std::string oraclesFolder()
{
    return std::string(PEMBLIT_SOURCE_DIR) + "/Sources/PemblitCore/Agents/Tests/oracles";
}

// Runs `node script` with the text on its standard input; its standard output, or an empty
// text when node is missing or fails.
inline std::string runNode(const std::string& script, const std::string& input)
{
    auto run = testsupport::NodeOracle::run({script}, input, std::vector<std::string>{"PATH=/usr/bin:/bin"});
    return run.ok() ? run.output : std::string();
}

// A fresh folder, removed with everything in it when the object goes.
using TempFolder = testsupport::TemporaryFolder;

// The process number a test program wrote to a file, or 0 while there is none yet.
inline pid_t writtenPid(const std::string& path)
{
    pid_t pid = 0;
    std::ifstream file(path);
    return file >> pid ? pid : 0;
}

// The process has ended (a zombie reparented to init counts as ended).
inline bool processGone(pid_t pid)
{
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    stat >> number >> name >> state;
    return state == "Z";
}

} // namespace pemblit::testing
