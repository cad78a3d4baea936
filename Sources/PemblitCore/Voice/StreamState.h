#pragma once

// The flags a byte stream and its I/O thread share; read and changed only under `lock`.

#include <mutex>

namespace pemblit {

struct StreamState {
    std::mutex lock;
    bool readDone = false;   // no more reads will be made
    bool writeEnded = false; // our side finished
    bool destroyed = false;
    bool closed = false; // `closed` has been reported
    bool failed = false;
};

} // namespace pemblit
