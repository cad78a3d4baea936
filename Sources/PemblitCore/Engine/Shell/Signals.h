#pragma once

// Signals: the conventional names of signal numbers, as Node.js reports them.

#include "PemblitCore/JS/JSString.h"

#include <cstdint>

namespace pemblit {

class Signals {
public:
    Signals() = delete;

    // "SIGTERM" for SIGTERM and so on; "SIG" + the number for a signal without a name here.
    static JSString name(int32_t signal);
};

} // namespace pemblit
