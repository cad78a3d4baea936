/*
 * Gives tests a clock whose wall time and monotonic time both derive from one offset, so they move
 * together. After advance() by 30 s, now() is 07:00:30.250 and monotonic() stands at 30 s.
 */
#pragma once

#include "Pemblit/Telemetry/TelemetryClock.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace Pemblit {

// A clock that only moves when the test says so; queues on it fire their timers on each move.
class ManualClock final : public TelemetryClock {
public:
    // 2026-12-31T07:00:00.250Z
    static constexpr int64_t startMillis = 1798700400250;

    Date now() const override { return Date(std::chrono::milliseconds(startMillis + m_offset.load())); }
    Instant monotonic() const override { return Instant(std::chrono::milliseconds(m_offset.load())); }
    bool isManual() const override { return true; }
    void onAdvance(std::function<void()> listener) override
    {
        std::lock_guard lock(m_mutex);
        m_listeners.push_back(std::move(listener));
    }

    void advance(std::chrono::milliseconds by)
    {
        // Moved before the listeners run, so a worker they wake already reads the new time.
        m_offset += by.count();
        std::vector<std::function<void()>> listeners;
        {
            std::lock_guard lock(m_mutex);
            // Copied so that listeners run unlocked and may call onAdvance() themselves.
            listeners = m_listeners;
        }
        for (auto& listener : listeners)
            listener();
    }

private:
    std::atomic<int64_t> m_offset{0};
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_listeners;
};

} // namespace Pemblit
