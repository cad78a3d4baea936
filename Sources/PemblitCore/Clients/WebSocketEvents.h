#pragma once

// The four callbacks of one WebSocket, called on the loop's thread; `close` comes last.

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <functional>

namespace pemblit {

class WebSocketEvents {
public:
    std::function<void()> open;
    std::function<void(const JSString&)> message;
    std::function<void(const JSError&)> error;
    std::function<void(int64_t code, const JSString& reason)> close;

    void clear()
    {
        open = nullptr;
        message = nullptr;
        error = nullptr;
        close = nullptr;
    }
};

} // namespace pemblit
