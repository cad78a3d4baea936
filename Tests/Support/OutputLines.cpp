/*
 * Reads a child's output as lines under a deadline, writes its input and polls for its exit. Bytes
 * gather in a buffer that outlasts each call, so lines left over from one read serve the next
 * call.
 */
#include "Support/OutputLines.h"

#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pemblit::testsupport {

using namespace std::chrono;

std::optional<std::string> OutputLines::next(milliseconds within, const std::function<bool(const std::string&)>& wanted)
{
    const auto deadline = steady_clock::now() + within;
    for (;;) {
        // Buffered lines are tried before the clock and the descriptor, so one already read is
        // returned even with no time left or after the pipe has ended.
        for (size_t end; (end = m_buffer.find('\n')) != std::string::npos;) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            if (!wanted || wanted(line))
                return line;
        }
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0 || m_fd < 0)
            return std::nullopt;
        pollfd watch{m_fd, POLLIN, 0};
        if (::poll(&watch, 1, int(left)) <= 0)
            continue;
        char chunk[65536];
        const ssize_t count = ::read(m_fd, chunk, sizeof chunk);
        if (count <= 0) {
            // Sets m_fd to -1, which makes the next round return none.
            close();
            continue;
        }
        m_buffer.append(chunk, size_t(count));
    }
}

void OutputLines::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void writeAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (fd >= 0 && written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count <= 0)
            break;
        written += size_t(count);
    }
}

std::optional<int> waitStatusWithin(pid_t pid, milliseconds within)
{
    const auto deadline = steady_clock::now() + within;
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        // Checked after waitpid, so a zero limit still notices a child that has already ended.
        if (steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

} // namespace pemblit::testsupport
