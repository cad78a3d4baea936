#pragma once

// One WebSocket as the voice client sees it.

#include "PemblitCore/Clients/WebSocketEvents.h"
#include "PemblitCore/Clients/WebSocketState.h"

namespace pemblit {

class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;

    virtual WebSocketState readyState() const = 0;
    // Always the same object for one socket.
    virtual WebSocketEvents& events() = 0;
    // One text message.
    virtual void send(const JSString& text) = 0;
    virtual void close() = 0;
};

} // namespace pemblit
