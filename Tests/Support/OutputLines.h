#pragma once

// The standard streams of a child process a test started: its output read line by line as it
// comes, its input written whole, its end awaited against a deadline.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pemblit::testsupport {

// The lines of the read end of a pipe, which it owns.
class OutputLines {
public:
    explicit OutputLines(int fd = -1) : m_fd(fd) {}
    ~OutputLines() { close(); }
    OutputLines(const OutputLines&) = delete;
    OutputLines& operator=(const OutputLines&) = delete;

    // The next line that `wanted` takes (the others are skipped); none once the pipe has ended or
    // the time is up.
    std::optional<std::string> next(std::chrono::milliseconds within,
                                    const std::function<bool(const std::string&)>& wanted = {});
    void close();
    // Reads from `fd` from now on.
    void reset(int fd)
    {
        close();
        m_buffer.clear();
        m_fd = fd;
    }

private:
    int m_fd;
    std::string m_buffer;
};

// Writes all of `text` to `fd`, short of an error.
void writeAll(int fd, const std::string& text);

// The raw wait status of `pid` once it ends within the limit; none while it still runs.
std::optional<int> waitStatusWithin(pid_t pid, std::chrono::milliseconds within);

} // namespace pemblit::testsupport
