#pragma once

#include <thread>

namespace Pemblit {

// Reads the system's font configuration (its files and the font caches they name) on a side thread
// while the application object is made, so the font database's first use on the main thread finds
// it read. Made before the application object, once nothing changes the environment any more (the
// font library reads it as it goes); wait() before the first font is registered or used. The thread
// touches nothing of ours: the font library keeps what it read as its current configuration.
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
