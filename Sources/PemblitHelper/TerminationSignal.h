#pragma once

// TerminationSignal: SIGTERM as an ordinary event. The signal is blocked before any thread
// starts, so every thread inherits the mask, and one thread takes it with sigwait. Children
// are started with a clean mask and default dispositions by the spawner.

#include <functional>

namespace pemblit {

class TerminationSignal {
public:
    TerminationSignal() = delete;

    // Call first in main, before any thread exists.
    static void block();
    // Gives SIGTERM back its default action, for a process that never listens.
    static void unblock();
    // Starts the thread that calls `arrived` for each SIGTERM (on that thread).
    static void listen(std::function<void()> arrived);
};

} // namespace pemblit
