#include "PemblitCore/Dispatch/SerialQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace pemblit {

struct SerialQueue::WorkItem::State {
    std::atomic<bool> cancelled{false};
};

void SerialQueue::WorkItem::cancel() noexcept
{
    if (m_state) m_state->cancelled.store(true, std::memory_order_release);
}

bool SerialQueue::WorkItem::isCancelled() const noexcept
{
    return m_state && m_state->cancelled.load(std::memory_order_acquire);
}

// Shared by the worker threads and the owning handle, so a queue destroyed from one of
// its own jobs stays valid until that worker has left its loop.
struct SerialQueue::Core {
    using Clock = std::chrono::steady_clock;

    struct Delayed {
        Clock::time_point deadline;
        uint64_t sequence; // submission order breaks ties between equal deadlines
        Job job;
        std::shared_ptr<WorkItem::State> item;
    };
    struct Later {
        bool operator()(const Delayed& a, const Delayed& b) const
        {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
        }
    };
    struct Ready {
        Job job;
        std::shared_ptr<WorkItem::State> item; // null for plain jobs
    };

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Ready> ready;
    std::priority_queue<Delayed, std::vector<Delayed>, Later> delayed;
    uint64_t sequence = 0;
    bool stopping = false;
    std::vector<std::thread::id> workers;
    std::vector<std::thread> threads; // serial queues keep theirs to join on destruction

    void add(Job job)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping) return;
            ready.push_back({std::move(job), nullptr});
        }
        wake.notify_one();
    }

    WorkItem addAfter(std::chrono::microseconds delay, Job job)
    {
        auto state = std::make_shared<WorkItem::State>();
        Clock::time_point deadline = Clock::now() + std::max(delay, std::chrono::microseconds(0));
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!stopping) delayed.push({deadline, sequence++, std::move(job), state});
        }
        // Every worker may need a shorter wait now.
        wake.notify_all();
        return WorkItem(state);
    }

    // Worker body: moves due delayed jobs to the end of the ready list, then runs the
    // first ready job that was not cancelled.
    void work()
    {
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            Clock::time_point current = Clock::now();
            while (!delayed.empty() && delayed.top().deadline <= current) {
                Delayed& top = const_cast<Delayed&>(delayed.top());
                ready.push_back({std::move(top.job), std::move(top.item)});
                delayed.pop();
            }
            if (ready.empty()) {
                if (delayed.empty())
                    wake.wait(guard);
                else {
                    // A copy: the heap may reallocate while the lock is released.
                    Clock::time_point deadline = delayed.top().deadline;
                    wake.wait_until(guard, deadline);
                }
                continue;
            }
            Ready next = std::move(ready.front());
            ready.pop_front();
            if (next.item && next.item->cancelled.load(std::memory_order_acquire)) continue;
            guard.unlock();
            next.job();
            next = {}; // release the closure before taking the lock again
            guard.lock();
        }
    }

    bool runsOn(std::thread::id id)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(workers.begin(), workers.end(), id) != workers.end();
    }
};

namespace {

std::shared_ptr<SerialQueue::Core> startCore(unsigned threads, bool keep)
{
    auto core = std::make_shared<SerialQueue::Core>();
    std::lock_guard<std::mutex> guard(core->lock);
    for (unsigned i = 0; i < threads; ++i) {
        std::thread worker([core] { core->work(); });
        core->workers.push_back(worker.get_id());
        if (keep)
            core->threads.push_back(std::move(worker));
        else
            worker.detach();
    }
    return core;
}

SerialQueue::Core& pool()
{
    // Never destroyed: pool jobs may still run while the process exits.
    static std::shared_ptr<SerialQueue::Core>* holder = [] {
        unsigned threads = std::max(4u, std::thread::hardware_concurrency());
        return new std::shared_ptr<SerialQueue::Core>(startCore(threads, false));
    }();
    return **holder;
}

} // namespace

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)), m_core(startCore(1, true)) {}

SerialQueue::~SerialQueue()
{
    std::deque<Core::Ready> ready;
    std::priority_queue<Core::Delayed, std::vector<Core::Delayed>, Core::Later> delayed;
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        m_core->stopping = true;
        // Drop the pending closures outside the lock: their destructors may post.
        ready.swap(m_core->ready);
        delayed.swap(m_core->delayed);
    }
    m_core->wake.notify_all();
    // Join, so no job of this queue runs once it is gone; from its own job, let the
    // worker finish that job and leave.
    for (std::thread& thread : m_core->threads) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void SerialQueue::async(Job job)
{
    m_core->add(std::move(job));
}

SerialQueue::WorkItem SerialQueue::asyncAfter(std::chrono::microseconds delay, Job job)
{
    return m_core->addAfter(delay, std::move(job));
}

void SerialQueue::sync(const Job& job)
{
    if (isCurrent()) {
        job();
        return;
    }
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    async([&] {
        job();
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        done.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [&] { return finished; });
}

bool SerialQueue::isCurrent() const
{
    return m_core->runsOn(std::this_thread::get_id());
}

void SerialQueue::concurrent(Job job)
{
    pool().add(std::move(job));
}

void SerialQueue::dispatchMain()
{
    std::mutex lock;
    std::condition_variable never;
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
        never.wait(guard);
}

} // namespace pemblit
