#pragma once

// JSLoop: the helper's one event loop, with the ordering rules of the Node.js event loop.
//
// Model
// -----
// * Tasks (macrotasks) run one at a time, each as a "turn". After every turn the loop
//   drains: first every nextTick callback (including ones queued by nextTick callbacks),
//   then every microtask (promise job) in FIFO order, then any ticks those microtasks
//   queued, and so on until both lists are empty. Posted tasks and timers never run
//   inside a drain.
// * Timers are tasks that become due after a delay in milliseconds. Delays outside
//   1..2147483647 (0, negatives, NaN, 2^31 and above) count as 1 ms; fractions are kept.
//   Timer ids start at 1 and are never reused.
// * Threads: everything except `post`, `beginWork`, `endWork` and `hasQueuedTasks` is
//   called on the loop's thread only. Side threads never touch loop state; they hand
//   their results back with `post` (or `endWork` after a matching `beginWork`).
//   A JSPromise is only ever settled on the loop's thread.
// * Tasks and jobs are not meant to throw. An exception that escapes one anyway goes to
//   `uncaughtException` (by default "Uncaught …" and exit status 1, as in Node.js); the
//   turn or drain then goes on as if the task had returned.
//
// Live mode (`JSLoop(std::shared_ptr<SerialQueue>)`): the loop's thread is the serial
// queue's worker. Posted tasks, endWork completions and timer callbacks are queue jobs,
// each run as a turn followed by a drain; a microtask or tick queued outside any turn or
// drain schedules a drain job. Timers are real deadlines on the queue; `now` reads
// JSRuntime::now.
//
// Manual mode (`JSLoop(double manualStart)`): nothing runs by itself. One driver thread
// (a test, the parity harness) runs queued tasks (`runUntilIdle`), fires timers
// (`advance`, `fireTimer`) and drains explicitly, on a virtual clock that only moves
// forward when the driver moves it. Timers are reported to the `timerHost`, if any.
// `onPost` is called on the posting thread after each post, so it can wake the driver; it
// runs outside the loop's lock, so a manual loop must outlive every thread that posts to it.
// Time-driven logic is tested here, on virtual time, never by sleeping.
//
// Lifetime: the loop must outlive every component, promise and timer that refers to it.
// Queue jobs refer to a live loop through a liveness token, so jobs that run after the
// loop is gone do nothing; destroy a live loop on its own queue or after its last job.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pemblit {

class SerialQueue;

// Told about timers of a manual loop. Held without ownership.
class JSTimerHost {
public:
    virtual ~JSTimerHost() = default;
    // A timer was scheduled: its id and the delay the caller passed, before clamping.
    virtual void set(int64_t id, double delay) = 0;
    // A pending timer was cleared.
    virtual void clear(int64_t id) = 0;
};

class JSLoop {
public:
    using Task = std::function<void()>;

    // What setTimeout returns; equal (and hashed alike) exactly when the ids are equal.
    struct Timer {
        int64_t id = 0;
        bool operator==(const Timer&) const = default;
    };

    // Live mode on a serial queue.
    explicit JSLoop(std::shared_ptr<SerialQueue> queue);
    // Manual mode with the virtual clock at `manualStart` ms.
    explicit JSLoop(double manualStart);
    ~JSLoop();
    JSLoop(const JSLoop&) = delete;
    JSLoop& operator=(const JSLoop&) = delete;

    // --- Scheduling (both modes) ---
    void post(Task task); // any thread
    void microtask(Task job);
    void nextTick(Task callback);
    Timer setTimeout(double delay, Task task);
    void clearTimeout(std::optional<Timer> timer);
    void beginWork();           // any thread
    void endWork(Task posting); // any thread
    double now() const;
    bool isManual() const { return !m_queue; }
    void drainMicrotasks();

    // The queue of a live loop; null for a manual loop.
    const std::shared_ptr<SerialQueue>& queue() const { return m_queue; }

    // Hooks. Set them before the loop runs (onPost is read from posting threads).
    JSTimerHost* timerHost = nullptr;
    Task onPost;
    // For errors that nothing else handles; components call it. The loop itself calls it
    // only for an exception that escapes a task or job (they are not meant to throw), and
    // then carries on. The default writes "Uncaught " + the error's text + "\n" to stderr
    // and exits with status 1.
    std::function<void(std::exception_ptr)> uncaughtException;
    static void defaultUncaughtException(std::exception_ptr error);

    // --- Driving a manual loop (programming error on a live loop) ---
    void runUntilIdle();
    void runTask(const Task& body);
    void advance(double to);
    void fireTimer(int64_t id, double at, bool drain);
    void setNow(double time);

    // --- Queries ---
    bool hasQueuedTasks() const; // any thread
    bool isIdle() const;
    bool hasMicrotasks() const;
    std::optional<double> nextTimerDue() const;

    // Delay actually used for a timer: [1, 2147483647] unchanged, anything else 1.
    static double clampDelay(double delay);

private:
    struct Pending {
        double due = 0;
        int64_t id = 0;
        Task task; // manual: the callback; live: cancels the queued work item
    };

    void runGuarded(const Task& task);
    void runTurn(const Task& task, bool drain);
    void scheduleDrain();
    void submit(Task task);
    void requireManual(const char* operation) const;

    std::shared_ptr<SerialQueue> m_queue;
    mutable std::mutex m_lock; // guards m_macrotasks and m_work only
    std::deque<Task> m_macrotasks;
    int64_t m_work = 0;
    std::vector<Task> m_microtasks;
    size_t m_microtaskIndex = 0;
    std::deque<Task> m_ticks;
    bool m_draining = false;
    bool m_turn = false;
    std::map<int64_t, Pending> m_timers;
    int64_t m_lastTimer = 0;
    double m_manualNow = 0;
    std::shared_ptr<JSLoop*> m_alive; // liveness token captured weakly by queue jobs
};

} // namespace pemblit

template <> struct std::hash<pemblit::JSLoop::Timer> {
    size_t operator()(const pemblit::JSLoop::Timer& timer) const noexcept
    {
        return std::hash<int64_t>()(timer.id);
    }
};
