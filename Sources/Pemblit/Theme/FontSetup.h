#pragma once

#include <thread>

namespace Pemblit {

// Reads the system's font configuration (its files and the font caches they name) on a side thread
// while the application object is made, so the font database's first use on the main thread finds
// it read. Made before the application object; wait() before the first font is registered or used.
// The thread only fills the font library's own configuration, which it hands over atomically.
class FontSetup {
public:
    FontSetup();
    ~FontSetup();
    FontSetup(const FontSetup&) = delete;
    FontSetup& operator=(const FontSetup&) = delete;

    void wait();

private:
    std::thread m_thread;
};

} // namespace Pemblit
