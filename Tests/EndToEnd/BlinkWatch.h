#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace pemblit::endtoend {

// Watches one top-level window of the program from the test's own X connection, every few
// milliseconds until stopped: how often it was seen unmapped or made less than fully opaque.
class BlinkWatch {
public:
    BlinkWatch(std::string display, std::string windowName);
    ~BlinkWatch();
    BlinkWatch(const BlinkWatch&) = delete;
    BlinkWatch& operator=(const BlinkWatch&) = delete;

    // Stops watching; the number of looks that found the window off the screen.
    int stop();
    // Whether the window was found at all.
    bool found() const { return m_found; }

private:
    void run();

    std::string m_display;
    std::string m_name;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_found{false};
    std::atomic<int> m_blinks{0};
    std::thread m_thread;
};

} // namespace pemblit::endtoend
