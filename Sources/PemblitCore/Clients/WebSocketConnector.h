#pragma once

// Opens WebSocket connections. A URL that cannot be used throws the JSError
// "Invalid URL: " + url and creates nothing; otherwise opening goes on asynchronously.

#include "PemblitCore/Clients/WebSocketConnection.h"

#include <memory>
#include <utility>
#include <vector>

namespace pemblit {

class JSLoop;

class WebSocketConnector {
public:
    using Headers = std::vector<std::pair<JSString, JSString>>;

    virtual ~WebSocketConnector() = default;

    virtual std::shared_ptr<WebSocketConnection> connect(const JSString& url, const Headers& headers,
                                                         JSLoop& loop) = 0;
};

} // namespace pemblit
