#pragma once

#include "Support/OutputLines.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pemblit::endtoend {

// A program the test starts, in its own process group, with exactly the environment given.
// Standard error (and standard output, unless read through a pipe) goes to a log file; with
// `input` its standard input is a pipe the test can close. Whatever is still running when the
// object goes is killed with its whole group and everything below it.
class ChildProgram {
public:
    using Environment = std::map<std::string, std::string>;
    struct Options {
        bool input = false;      // a pipe on standard input; else /dev/null
        bool readOutput = false; // a pipe on standard output; else the log
    };

    ChildProgram(const std::vector<std::string>& arguments, const Environment& environment, const std::string& log,
                 Options options);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    void write(const std::string& text);
    void closeInput();
    // The next line of standard output, none when it ends or the time is up.
    std::optional<std::string> readLine(std::chrono::milliseconds within);
    void signal(int number) const;
    // The exit status once it ends within the limit; a signal counts as 128 + its number.
    std::optional<int> wait(std::chrono::milliseconds within);

private:
    pid_t m_pid = -1;
    int m_input = -1;
    pemblit::testsupport::OutputLines m_output;
    std::optional<int> m_status;
};

} // namespace pemblit::endtoend
