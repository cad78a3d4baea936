#pragma once

// SerialQueue: our small dispatch layer. A serial queue owns one worker thread that runs
// its jobs one at a time in submission order; delayed jobs wait in a deadline heap and
// join the end of the queue when their deadline (steady clock) passes. A job submitted
// with a delay can be cancelled until it starts.
//
// The same machinery backs the process-wide concurrent pool (`concurrent`): several worker
// threads and no ordering promise, for blocking work that must not occupy a serial queue.
//
// Jobs cannot fail: an exception escaping a job ends the process (std::terminate), as an
// escaping error would in any dispatch job.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace pemblit {

class SerialQueue {
public:
    using Job = std::function<void()>;

    // A delayed job's handle. `cancel()` keeps the job from starting; a job that has
    // already started (or finished) is not affected. Callable from any thread.
    class WorkItem {
    public:
        void cancel() noexcept;
        bool isCancelled() const noexcept;

    private:
        friend class SerialQueue;
        struct State;
        explicit WorkItem(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    explicit SerialQueue(std::string label);
    // Stops the worker; jobs not yet started are dropped. Destroying the queue from one of
    // its own jobs is allowed (the worker then finishes that job and exits).
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }

    // Queues a job. Callable from any thread.
    void async(Job job);
    // Queues a job to join the queue after `delay` (negative counts as zero).
    WorkItem asyncAfter(std::chrono::microseconds delay, Job job);
    // Runs a job on the queue and waits for it; run inline when called from the queue.
    void sync(const Job& job);
    // True when the calling thread is this queue's worker.
    bool isCurrent() const;

    // The process-wide concurrent pool.
    static void concurrent(Job job);

    // Parks the calling (main) thread for good, as the helper's main does once its queue
    // is set up; the process ends through exit() from a job.
    [[noreturn]] static void dispatchMain();

    struct Core;

private:
    std::string m_label;
    std::shared_ptr<Core> m_core;
};

} // namespace pemblit
