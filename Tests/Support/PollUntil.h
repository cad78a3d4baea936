#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pemblit::testsupport {

// Checks `done` every 20 ms until it holds or `limit` has passed; whether it held. For waits on
// other processes, where this one has no loop of its own to run.
inline bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace pemblit::testsupport
