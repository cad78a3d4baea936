/*
 * Funnels posted tasks, work completions and timer callbacks into runTurn, which guards the call
 * and then, if asked, drains ticks and microtasks. With a queue, submit and setTimeout wrap that
 * step in jobs that first lock the liveness token; without one, tasks wait in m_macrotasks and
 * timers in m_timers until the driver calls. Both modes share the tick and microtask lists and the
 * flags that tell scheduleDrain a drain is already coming. Only the posted tasks and the work
 * count are locked; the rest relies on one thread.
 */
#include "PemblitCore/JS/JSLoop.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/Dispatch/SerialQueue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace pemblit {

JSLoop::JSLoop(std::shared_ptr<SerialQueue> queue)
    : uncaughtException(&JSLoop::defaultUncaughtException), m_queue(std::move(queue)),
      m_alive(std::make_shared<JSLoop*>(this))
{
    if (!m_queue) throw std::invalid_argument("JSLoop: a live loop needs a queue");
}

JSLoop::JSLoop(double manualStart)
    : uncaughtException(&JSLoop::defaultUncaughtException), m_manualNow(manualStart),
      m_alive(std::make_shared<JSLoop*>(this))
{}

JSLoop::~JSLoop()
{
    m_alive.reset();
    if (m_queue) {
        // A live loop's pending tasks cancel their work items. A manual loop's are the callbacks
        // themselves, so they are dropped without being called.
        for (auto& [id, pending] : m_timers)
            pending.task();
    }
}

void JSLoop::defaultUncaughtException(std::exception_ptr error)
{
    std::string line = "Uncaught " + describeError(error) + "\n";
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
    std::exit(1);
}

double JSLoop::clampDelay(double delay)
{
    // NaN fails both comparisons and so becomes 1 as well.
    return delay >= 1 && delay <= 2147483647.0 ? delay : 1;
}

void JSLoop::requireManual(const char* operation) const
{
    if (m_queue) throw std::logic_error(std::string("JSLoop::") + operation + " drives a manual loop only");
}

// --- Turns and draining ---

// Tasks and jobs are not meant to throw; one that does anyway must not leave the loop
// half-way through a turn or a drain, so its error goes to the uncaught-error hook (which
// in the helper ends the process, as Node.js does) and the loop carries on.
void JSLoop::runGuarded(const Task& task)
{
    try {
        task();
    } catch (...) {
        if (uncaughtException)
            uncaughtException(std::current_exception());
        else
            defaultUncaughtException(std::current_exception());
    }
}

void JSLoop::runTurn(const Task& task, bool drain)
{
    // While this is set, scheduleDrain queues no job, since the drain that ends a live turn will
    // reach whatever the task adds.
    m_turn = true;
    runGuarded(task);
    m_turn = false;
    if (drain) drainMicrotasks();
}

void JSLoop::drainMicrotasks()
{
    // A job may call this itself. The outer drain keeps the index and picks up the new work.
    if (m_draining) return;
    m_draining = true;
    for (;;) {
        while (!m_ticks.empty()) {
            Task tick = std::move(m_ticks.front());
            m_ticks.pop_front();
            runGuarded(tick);
        }
        // The size is read again on each pass, so jobs added by a job run in this same loop, while
        // ticks it adds wait until the list is used up.
        while (m_microtaskIndex < m_microtasks.size()) {
            // Move the job out: running it may append and reallocate the list.
            Task job = std::move(m_microtasks[m_microtaskIndex]);
            ++m_microtaskIndex;
            runGuarded(job);
        }
        m_microtasks.clear();
        m_microtaskIndex = 0;
        if (m_ticks.empty()) break;
    }
    m_draining = false;
}

void JSLoop::submit(Task task)
{
    std::weak_ptr<JSLoop*> alive = m_alive;
    m_queue->async([alive, task = std::move(task)] {
        if (std::shared_ptr<JSLoop*> loop = alive.lock()) (*loop)->runTurn(task, true);
    });
}

void JSLoop::scheduleDrain()
{
    // A manual loop waits for its driver. On a live loop, two microtasks queued outside a turn
    // submit two drain jobs: the first runs both, the second finds nothing.
    if (!m_queue || m_turn || m_draining) return;
    std::weak_ptr<JSLoop*> alive = m_alive;
    m_queue->async([alive] {
        if (std::shared_ptr<JSLoop*> loop = alive.lock()) {
            (*loop)->m_turn = false;
            (*loop)->drainMicrotasks();
        }
    });
}

// --- Scheduling ---

void JSLoop::post(Task task)
{
    if (m_queue) {
        submit(std::move(task));
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_macrotasks.push_back(std::move(task));
    }
    // The lock is released by now, so the hook may call hasQueuedTasks without deadlock.
    if (onPost) onPost();
}

void JSLoop::microtask(Task job)
{
    m_microtasks.push_back(std::move(job));
    scheduleDrain();
}

void JSLoop::nextTick(Task callback)
{
    m_ticks.push_back(std::move(callback));
    scheduleDrain();
}

JSLoop::Timer JSLoop::setTimeout(double delay, Task task)
{
    double clamped = clampDelay(delay);
    int64_t id = ++m_lastTimer;
    if (m_queue) {
        std::weak_ptr<JSLoop*> alive = m_alive;
        // Whole microseconds: 1.5 ms becomes 1500, and a delay of 0, clamped to 1 ms, becomes
        // 1000.
        auto micros = std::chrono::microseconds(static_cast<int64_t>(clamped * 1000));
        SerialQueue::WorkItem item = m_queue->asyncAfter(micros, [alive, id, task = std::move(task)] {
            std::shared_ptr<JSLoop*> loop = alive.lock();
            // Removing the entry before the turn makes a clearTimeout of this id inside its own
            // callback do nothing.
            if (!loop || (*loop)->m_timers.erase(id) == 0) return;
            (*loop)->runTurn(task, true);
        });
        // The job cannot run before this entry exists, because setTimeout is called on the thread
        // that runs the queue's jobs. The due time stays 0, as the queue keeps the deadline.
        m_timers[id] = Pending{0, id, [item]() mutable { item.cancel(); }};
    } else {
        m_timers[id] = Pending{m_manualNow + clamped, id, std::move(task)};
        if (timerHost) timerHost->set(id, delay);
    }
    return Timer{id};
}

void JSLoop::clearTimeout(std::optional<Timer> timer)
{
    if (!timer) return;
    auto found = m_timers.find(timer->id);
    // A timer that has fired or was already cleared ends here, so the host hears only of pending
    // ones.
    if (found == m_timers.end()) return;
    Pending pending = std::move(found->second);
    m_timers.erase(found);
    if (m_queue) pending.task();
    if (timerHost) timerHost->clear(timer->id);
}

void JSLoop::beginWork()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_work;
}

void JSLoop::endWork(Task posting)
{
    if (m_queue) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            --m_work;
        }
        submit(std::move(posting));
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        --m_work;
        // Lowering the count and queueing the task under one lock keeps isIdle from seeing neither
        // the work nor its result.
        m_macrotasks.push_back(std::move(posting));
    }
    if (onPost) onPost();
}

double JSLoop::now() const
{
    return m_queue ? JSRuntime::now() : m_manualNow;
}

// --- Driving a manual loop ---

void JSLoop::runUntilIdle()
{
    requireManual("runUntilIdle");
    drainMicrotasks();
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_macrotasks.empty()) return;
            task = std::move(m_macrotasks.front());
            // The task is taken out under the lock but run without it, so it can post further
            // tasks.
            m_macrotasks.pop_front();
        }
        runTurn(task, true);
    }
}

void JSLoop::runTask(const Task& body)
{
    requireManual("runTask");
    runTurn(body, false);
}

void JSLoop::advance(double to)
{
    requireManual("advance");
    // Tasks already queued run before any timer, at the current time.
    runUntilIdle();
    for (;;) {
        // The search starts over after each timer, since a callback may add or clear others. With
        // timer 1 due at 30 and timers 2 and 3 at 10, advance(20) fires 2, then 3, and leaves 1
        // pending with the clock at 20.
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            // The map is ordered by id, so a strict comparison keeps the smaller id on ties.
            if (it->second.due <= to && (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_timers.end()) break;
        Pending pending = std::move(next->second);
        m_timers.erase(next);
        // A timer can be overdue if setNow or fireTimer moved the clock past it; the maximum keeps
        // time from going back.
        m_manualNow = std::max(m_manualNow, pending.due);
        runTurn(pending.task, true);
        runUntilIdle();
    }
    m_manualNow = std::max(m_manualNow, to);
    runUntilIdle();
}

void JSLoop::fireTimer(int64_t id, double at, bool drain)
{
    requireManual("fireTimer");
    auto found = m_timers.find(id);
    // An unknown id leaves even the clock alone. A known one fires whether or not it is due.
    if (found == m_timers.end()) return;
    Pending pending = std::move(found->second);
    m_timers.erase(found);
    m_manualNow = std::max(m_manualNow, at);
    runTurn(pending.task, drain);
}

void JSLoop::setNow(double time)
{
    m_manualNow = std::max(m_manualNow, time);
}

// --- Queries ---

bool JSLoop::hasQueuedTasks() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_macrotasks.empty();
}

bool JSLoop::isIdle() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Pending timers do not count, so an idle loop may still have some to fire.
    return m_macrotasks.empty() && m_work == 0 && m_microtasks.empty() && m_ticks.empty();
}

bool JSLoop::hasMicrotasks() const
{
    return !m_microtasks.empty() || !m_ticks.empty();
}

std::optional<double> JSLoop::nextTimerDue() const
{
    std::optional<double> due;
    for (const auto& [id, pending] : m_timers) {
        if (!due || pending.due < *due) due = pending.due;
    }
    return due;
}

} // namespace pemblit
