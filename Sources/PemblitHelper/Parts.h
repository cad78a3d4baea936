#pragma once

// Parts: what one helper is built from. The live start-up passes the real process's parts;
// the parity harness passes its own. They must outlive the helper built from them.

#include "PemblitCore/Clients/Fetch.h"
#include "PemblitCore/Engine/Shell/HelperTranscript.h"
#include "PemblitCore/Clients/ProcessSpawner.h"
#include "PemblitCore/Clients/WebSocketConnector.h"
#include "PemblitCore/JS/JSLoop.h"

#include <memory>

namespace pemblit {

struct Parts {
    JSLoop& loop;
    std::shared_ptr<HelperTranscript> recorder;
    std::shared_ptr<ProcessSpawner> spawner;
    // Null: the real process's WebSocket client.
    std::shared_ptr<WebSocketConnector> connector;
    // Its promises settle on `loop`. Null: the real process's HTTP client.
    LoopFetch fetch;
};

} // namespace pemblit
