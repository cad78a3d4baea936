/*
 * Runs posted jobs and timer ticks one after another on a single worker thread. Callers change the
 * job list and the timers in Core under its mutex and then wake the worker where it has something
 * new to see. The worker's loop in run() first turns due timers into jobs, then runs one job
 * unlocked, and sleeps only when no job is left. Core is shared with the worker, so it outlives
 * the queue object if need be.
 */
#include "Pemblit/Telemetry/TelemetryQueue.h"

#include "Pemblit/Telemetry/SystemTelemetryClock.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>

namespace Pemblit {

struct TelemetryQueue::Core {
    struct Timer {
        TelemetryClock::Instant deadline;
        std::chrono::milliseconds interval;
        // Shared with the queued ticks, so the function survives when a tick cancels its own
        // timer.
        std::shared_ptr<Job> tick;
    };
    std::shared_ptr<TelemetryClock> clock;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::map<TimerID, Timer> timers;
    // Ids only count up, so a leftover tick cannot mistake a newer timer for its own.
    TimerID nextTimer = 1;
    bool quit = false;
};

TelemetryQueue::TelemetryQueue(std::string label, std::shared_ptr<TelemetryClock> clock)
    : m_label(std::move(label)), m_clock(std::move(clock)), m_core(std::make_shared<Core>())
{
    m_core->clock = m_clock;
    if (m_clock->isManual()) {
        // A manual clock wakes the worker on each move so that due timers fire.
        std::weak_ptr<Core> weak = m_core;
        // The listener holds Core weakly: Core owns the clock and the clock keeps the listener, so
        // a strong pointer would form a cycle.
        m_clock->onAdvance([weak] {
            if (auto core = weak.lock()) {
                // Taking the mutex means a worker that has just read the old time is already
                // waiting when the notification comes, so the move is not missed.
                std::lock_guard lock(core->mutex);
                core->wake.notify_all();
            }
        });
    }
    m_worker = std::thread([core = m_core] { run(core); });
}

TelemetryQueue::~TelemetryQueue()
{
    // Declared outside the locked block so that the dropped jobs are destroyed after the mutex is
    // released; their captures may run code of their own.
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_core->mutex);
        m_core->quit = true;
        dropped.swap(m_core->jobs);
        m_core->timers.clear();
    }
    m_core->wake.notify_all();
    // A thread cannot join itself, so when the last owner lets go inside a job the worker is
    // detached and leaves its loop after that job.
    if (m_worker.get_id() == std::this_thread::get_id())
        m_worker.detach();
    else
        m_worker.join();
}

std::shared_ptr<TelemetryQueue> TelemetryQueue::shared()
{
    // Kept for the life of the process: jobs may still be posted while statics go away.
    static auto* queue = new std::shared_ptr<TelemetryQueue>(
        std::make_shared<TelemetryQueue>("pemblit.telemetry", std::make_shared<SystemTelemetryClock>()));
    return *queue;
}

void TelemetryQueue::async(Job job)
{
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->quit) return;
        m_core->jobs.push_back(std::move(job));
    }
    m_core->wake.notify_all();
}

void TelemetryQueue::sync(const Job& job)
{
    // Waiting from the worker would block the very thread that has to run the job.
    if (isCurrent()) {
        job();
        return;
    }
    std::promise<void> done;
    async([&] {
        job();
        done.set_value();
    });
    done.get_future().wait();
}

bool TelemetryQueue::isCurrent() const { return m_worker.get_id() == std::this_thread::get_id(); }

TelemetryQueue::TimerID TelemetryQueue::startTimer(std::chrono::milliseconds first, std::chrono::milliseconds interval,
                                                   Job tick)
{
    TimerID id;
    {
        std::lock_guard lock(m_core->mutex);
        id = m_core->nextTimer++;
        // A step of zero would leave a due deadline where it is, and the loop in run() that
        // collects due timers would never end.
        if (interval.count() <= 0) interval = std::chrono::milliseconds(1);
        m_core->timers.emplace(
            id, Core::Timer{m_clock->monotonic() + first, interval, std::make_shared<Job>(std::move(tick))});
    }
    m_core->wake.notify_all();
    return id;
}

// Does not wait for a tick that is already running; an unknown id is ignored.
void TelemetryQueue::cancelTimer(TimerID id)
{
    std::lock_guard lock(m_core->mutex);
    m_core->timers.erase(id);
}

void TelemetryQueue::run(const std::shared_ptr<Core>& core)
{
    std::unique_lock lock(core->mutex);
    while (!core->quit) {
        // Due timers join the end of the queue, earliest deadline first.
        auto now = core->clock->monotonic();
        for (;;) {
            Core::Timer* due = nullptr;
            TimerID dueID = 0;
            for (auto& [id, timer] : core->timers) {
                if (timer.deadline <= now && (!due || timer.deadline < due->deadline)) {
                    due = &timer;
                    dueID = id;
                }
            }
            if (!due) break;
            // Advances from the old deadline, not from now, so ticks do not drift and missed ones
            // are made up: with deadline 30 s, interval 30 s and now 95 s, three ticks are queued
            // and the next deadline is 120 s.
            due->deadline += due->interval;
            // A tick queued before its timer was cancelled does not run.
            core->jobs.push_back([weak = std::weak_ptr<Core>(core), dueID, tick = due->tick] {
                auto alive = weak.lock();
                if (!alive) return;
                {
                    std::lock_guard check(alive->mutex);
                    if (!alive->timers.count(dueID)) return;
                }
                (*tick)();
            });
        }
        if (!core->jobs.empty()) {
            Job job = std::move(core->jobs.front());
            core->jobs.pop_front();
            // Unlocked so that the job itself can post jobs and start or cancel timers.
            lock.unlock();
            job();
            job = nullptr; // what the job holds goes before the queue is locked again
            lock.lock();
            continue;
        }
        std::optional<TelemetryClock::Instant> next;
        for (auto& [id, timer] : core->timers)
            if (!next || timer.deadline < *next) next = timer.deadline;
        // A manual clock's deadlines have no relation to real time, so there the worker sleeps
        // until notified. A spurious wake-up merely repeats the loop.
        if (next && !core->clock->isManual())
            core->wake.wait_until(lock, *next);
        else
            core->wake.wait(lock);
    }
}

} // namespace Pemblit
