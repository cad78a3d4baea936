#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace pemblit::testsupport {

// A FIFO that nobody writes: opening it for reading blocks until a writer comes, so code under
// test that opens it without care hangs. Once `timeout` has passed, the trap keeps letting such
// readers go (it opens the write end and closes it again, so they see the end of the file) and
// counts them, so a test fails instead of hanging.
class FifoTrap {
public:
    explicit FifoTrap(std::string path, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~FifoTrap();
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    const std::string& path() const { return m_path; }
    // Readers found stuck in the FIFO after the time-out.
    int rescued() const { return m_rescued; }

private:
    void watch(std::chrono::milliseconds timeout);

    std::string m_path;
    std::atomic<int> m_rescued{0};
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_watcher;
};

} // namespace pemblit::testsupport
