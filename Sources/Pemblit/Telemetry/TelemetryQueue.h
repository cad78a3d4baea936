#pragma once

#include "Pemblit/Telemetry/TelemetryClock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Pemblit {

// A serial queue with repeating timers: one worker thread runs jobs one at a time in the
// order they were posted; a timer's tick joins the end of the queue when its deadline on the
// queue's clock has passed.
class TelemetryQueue {
public:
    using Job = std::function<void()>;
    using TimerID = uint64_t;

    explicit TelemetryQueue(std::string label, std::shared_ptr<TelemetryClock> clock);
    // Jobs not yet started are dropped; a running one is finished first (unless the queue is
    // destroyed from its own worker, which then ends after that job).
    ~TelemetryQueue();
    TelemetryQueue(const TelemetryQueue&) = delete;
    TelemetryQueue& operator=(const TelemetryQueue&) = delete;

    // The process's queue "pemblit.telemetry" on the system clock.
    static std::shared_ptr<TelemetryQueue> shared();

    const std::string& label() const { return m_label; }
    const std::shared_ptr<TelemetryClock>& clock() const { return m_clock; }

    void async(Job job);
    // Runs `job` on the queue and waits for it (inline when called from the queue).
    void sync(const Job& job);
    bool isCurrent() const;

    // First tick `first` from now, then every `interval`, each posted as a job.
    TimerID startTimer(std::chrono::milliseconds first, std::chrono::milliseconds interval, Job tick);
    // After this returns, no further tick of that timer is posted.
    void cancelTimer(TimerID id);

private:
    struct Core;
    static void run(const std::shared_ptr<Core>& core);

    std::string m_label;
    std::shared_ptr<TelemetryClock> m_clock;
    // Shared with the worker, so a queue destroyed from its own job stays sound.
    std::shared_ptr<Core> m_core;
    std::thread m_worker;
};

} // namespace Pemblit
