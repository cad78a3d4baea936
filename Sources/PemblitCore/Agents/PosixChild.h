#pragma once

// PosixChild: one child process started by PosixSpawner. Two reader threads (standard
// output and error) and a waiter thread block on the child and post every event to the
// loop; writes to its standard input run one at a time on the child's own serial queue.
// Only the loop thread calls write, end and kill and runs the callbacks.

#include "PemblitCore/Clients/ChildProcess.h"
#include "PemblitCore/Clients/SpawnOptions.h"

#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace pemblit {

class JSLoop;
class SerialQueue;

class PosixChild : public ChildProcess, public std::enable_shared_from_this<PosixChild> {
public:
    PosixChild(JSString command, JSLoop& loop, bool piped);
    ~PosixChild() override;
    PosixChild(const PosixChild&) = delete;
    PosixChild& operator=(const PosixChild&) = delete;

    // Starts the program; a failure is reported through the events, never thrown.
    void start(const std::vector<JSString>& args, const SpawnOptions& options);

    ChildProcessEvents& events() override { return m_events; }
    void write(const JSString& text) override;
    void end(const std::optional<JSString>& text = std::nullopt) override;
    bool kill(int32_t signal) override;

    const JSString& command() const { return m_command; }
    // 0 until the child runs.
    pid_t pid() const;

    // "ENOENT" for ENOENT and so on; "E" + the number for others.
    static JSString errnoName(int32_t error);

private:
    struct ExitStatus {
        std::optional<int32_t> code;
        std::optional<JSString> signal;
    };

    void fail(int error);
    void readOutput(int fd, bool isStdout);
    void waitForExit();
    void closeCheck();
    void writeAll(int fd, const std::string& bytes);

    ChildProcessEvents m_events;
    JSString m_command;
    JSLoop& m_loop;
    bool m_piped;

    mutable std::mutex m_lock; // guards the five fields below
    pid_t m_pid = 0;
    bool m_exited = false;
    bool m_started = false;
    int m_input = -1;
    bool m_inputClosed = false;

    std::shared_ptr<SerialQueue> m_writer;

    // Loop thread only.
    bool m_exitDelivered = false;
    int m_openOutputs = 0;
    ExitStatus m_exitStatus;
};

} // namespace pemblit
