#pragma once

#include "Pemblit/Core/HelperEnvironment.h"
#include "Pemblit/Core/LineBuffer.h"
#include "PemblitCore/Dispatch/SerialQueue.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

class QSocketNotifier;

namespace Pemblit {

// The helper as a child process: standard input and output are pipes, standard error goes to
// /dev/null. Lines of output and the process's end are reported on the main thread; writes go
// through the serial queue "pemblit.bridge.write" in call order. Once the helper is gone,
// writes are dropped (SIGPIPE is ignored, so they cannot end the application). Output is read
// in bounded slices; of the "state" lines in one slice only the newest is handed on, and a line
// over LineBuffer's cap is dropped with one line on standard error.
class HelperChannel : public QObject {
    Q_OBJECT
public:
    explicit HelperChannel(QObject* parent = nullptr);
    ~HelperChannel() override;

    // Starts `program` without arguments. The error text when it could not start.
    std::optional<std::string> launch(const std::string& program, const HelperEnvironment::Environment& environment);

    bool launched() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // One line, line feed included by the caller.
    void write(std::string bytes);
    // The helper sees the end of its input once the writes before it are done.
    void closeInput();
    // SIGTERM to the helper while it runs.
    void terminate();
    // Waits (on the calling thread) until every write queued so far has been attempted.
    void drainWrites();

    // Bytes read in one turn of the event loop.
    static constexpr size_t sliceBytes = size_t(1) << 20;
    // A "state" event as the helper writes it.
    static bool isStateLine(std::string_view line);

    // Main thread. Each complete line of output, without its line feed.
    std::function<void(const std::string&)> onLine;
    // Main thread. The process has ended (its status is not examined).
    std::function<void()> onExit;

private:
    enum class Read { drained, more, ended, gone };
    Read readAvailable();
    void exited();

    pid_t m_pid = -1;
    int m_outputFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    LineBuffer m_lines;
    size_t m_reportedDropped = 0;

    std::thread m_waiter;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_reaped = false;

    // Touched only on the write queue.
    int m_inputFd = -1;
    // Last member: destroyed first, so no write job outlives the fields above.
    pemblit::SerialQueue m_writeQueue{"pemblit.bridge.write"};
};

} // namespace Pemblit
