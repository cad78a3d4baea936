#pragma once

// The engine's interface to the Codex app-server driver. Callbacks run on the engine's loop.

#include "PemblitCore/Clients/AgentStatus.h"
#include "PemblitCore/Clients/CoderEvent.h"
#include "PemblitCore/JS/JSPromise.h"
#include "PemblitCore/Models/InputItem.h"

#include <functional>
#include <vector>

namespace pemblit {

class CodexClient {
public:
    virtual ~CodexClient() = default;

    // The id of the Codex turn in progress, null when none; the engine writes it.
    virtual JSValue turn() const = 0;
    virtual void setTurn(JSValue turn) = 0;
    // Resolves at once while the app-server runs, else starts it and resolves when ready.
    virtual JSPromise<void> start() = 0;
    virtual JSPromise<AgentStatus> loginStatus() = 0;
    // Rejects with "Coding session is not connected" without a running app-server.
    virtual JSPromise<JSValue> request(const JSString& method, const JSObject& params, double timeout) = 0;
    // Promise of the new thread's id.
    virtual JSPromise<JSValue> open(const JSString& folder, const JSValue& model) = 0;
    virtual void release(const JSValue& thread) = 0;
    // Starts a turn on a thread; promise of the turn's id.
    virtual JSPromise<JSValue> run(const JSValue& thread, const std::vector<InputItem>& input,
                                   const JSString& folder, const JSObject& options) = 0;
    virtual void close() = 0;

    virtual void onEvent(std::function<void(const CoderEvent&)> listener) = 0;
    virtual void onAttention(std::function<void(const JSString&)> listener) = 0;
    virtual void onDisconnected(std::function<void(const JSString&)> listener) = 0;
};

} // namespace pemblit
