#include "Support/FifoTrap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace pemblit::testsupport {

FifoTrap::FifoTrap(std::string path, std::chrono::milliseconds timeout) : m_path(std::move(path))
{
    if (::mkfifo(m_path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + m_path);
    m_watcher = std::thread([this, timeout] { watch(timeout); });
}

FifoTrap::~FifoTrap()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_watcher.join();
    ::unlink(m_path.c_str());
}

void FifoTrap::watch(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_wake.wait_for(hold, timeout, [this] { return m_stop; })) return;
    while (!m_stop) {
        // Succeeds only while someone holds the read end, that is a reader stuck in it.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ++m_rescued;
            ::close(fd);
        }
        m_wake.wait_for(hold, std::chrono::milliseconds(20), [this] { return m_stop; });
    }
}

} // namespace pemblit::testsupport
