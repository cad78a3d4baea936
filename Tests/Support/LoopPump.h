#pragma once

// Drives a manual loop while real I/O (sockets, the worker pool) finishes elsewhere: runs
// what is queued, then waits for the next post, until the condition holds or a generous
// bound passes. The bound only keeps a broken test from hanging; nothing here waits for
// time to pass.

#include "PemblitCore/JS/JSLoop.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace pemblit::testing {

class LoopPump {
public:
    explicit LoopPump(JSLoop& loop) : m_loop(loop), m_signal(std::make_shared<Signal>())
    {
        std::shared_ptr<Signal> signal = m_signal;
        m_loop.onPost = [signal] {
            std::lock_guard<std::mutex> guard(signal->lock);
            ++signal->posts;
            signal->wake.notify_all();
        };
    }

    // True when the condition came to hold.
    bool until(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(20))
    {
        auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            uint64_t seen;
            {
                std::lock_guard<std::mutex> guard(m_signal->lock);
                seen = m_signal->posts;
            }
            m_loop.runUntilIdle();
            if (condition()) return true;
            std::unique_lock<std::mutex> guard(m_signal->lock);
            if (!m_signal->wake.wait_until(guard, deadline, [&] { return m_signal->posts != seen; })) return false;
        }
    }

private:
    struct Signal {
        std::mutex lock;
        std::condition_variable wake;
        uint64_t posts = 0;
    };
    JSLoop& m_loop;
    std::shared_ptr<Signal> m_signal;
};

} // namespace pemblit::testing
