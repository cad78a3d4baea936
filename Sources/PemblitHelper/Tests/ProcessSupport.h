#pragma once

// Child processes for the helper's process tests: the built helper and fake services with
// pipes on their standard streams, a throw-away folder and small readers of JSON values.
// These tests run in real time; every wait polls against a deadline.

#include "PemblitCore/JS/JSON.h"
#include "Support/FileContents.h"
#include "Support/JSONLog.h"
#include "Support/OutputLines.h"
#include "Support/SpawnWords.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pemblit::process {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using TempFolder = testsupport::TemporaryFolder;
using testsupport::FileContents;

inline std::string text(const JSValue& value) { return testsupport::JSONLog::text(value); }
inline size_t length(const JSValue& array) { return testsupport::JSONLog::length(array); }
inline JSValue element(const JSValue& array, size_t index) { return testsupport::JSONLog::element(array, index); }

inline std::string folderOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t end = rest.find(':');
        const std::string folder = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return folder;
    }
    return {};
}

// One child process with pipes on standard input and output; standard error is dropped.
class ChildProcess {
public:
    using Environment = std::map<std::string, std::string>;

    // Without readOutput, standard output goes to /dev/null, so a full pipe never holds it back.
    ChildProcess(const std::vector<std::string>& arguments, const Environment& environment,
                 const std::string& workingFolder, bool readOutput = true)
    {
        int input[2];
        int output[2];
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        if (readOutput)
            posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        const testsupport::SpawnWords envp(environment);
        const testsupport::SpawnWords argv(arguments);
        const int spawned = ::posix_spawn(&m_pid, argv.front().c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << argv.front();
        if (spawned != 0) m_status = -1;
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output.reset(output[0]);
    }

    ~ChildProcess()
    {
        if (!m_status) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        closeInput();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void send(const std::string& lines) { testsupport::writeAll(m_input, lines); }
    void send(const JSValue& message) { send(JSON::stringifyUTF8(message) + "\n"); }
    void closeInput()
    {
        if (m_input >= 0) ::close(m_input);
        m_input = -1;
    }
    void closeOutput() { m_output.close(); }
    void signal(int number) { ::kill(m_pid, number); }
    bool running()
    {
        int status = 0;
        return !m_status && ::waitpid(m_pid, &status, WNOHANG) == 0;
    }

    // The next output line that satisfies the test, skipping the others; none at the deadline.
    std::optional<std::string> nextLine(const std::function<bool(const std::string&)>& wanted,
                                        Clock::duration within)
    {
        return m_output.next(std::chrono::duration_cast<std::chrono::milliseconds>(within), wanted);
    }

    // The exit status, or none while it still runs at the deadline (-signal when killed).
    std::optional<int> exitStatus(Clock::duration within)
    {
        const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(within);
        if (!m_status)
            if (std::optional<int> status = testsupport::waitStatusWithin(m_pid, limit))
                m_status = WIFEXITED(*status) ? WEXITSTATUS(*status) : -WTERMSIG(*status);
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    testsupport::OutputLines m_output;
    std::optional<int> m_status;
};

} // namespace pemblit::process
