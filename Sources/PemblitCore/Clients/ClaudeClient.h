#pragma once

// The engine's interface to the Claude Code driver. Callbacks run on the engine's loop.

#include "PemblitCore/Clients/AgentStatus.h"
#include "PemblitCore/Clients/CoderEvent.h"
#include "PemblitCore/JS/JSPromise.h"
#include "PemblitCore/Models/InputItem.h"

#include <functional>
#include <optional>
#include <vector>

namespace pemblit {

class ClaudeClient {
public:
    virtual ~ClaudeClient() = default;

    // The one sentence for a Claude Code that is not signed in: the driver reports it and the
    // engine recognises it by equality.
    static const JSString& signedOutText()
    {
        static const JSString text("Claude Code isn't signed in. Run `claude` in Terminal and sign in, then try again.");
        return text;
    }

    virtual JSPromise<AgentStatus> status() = 0;
    // Starts a run in the folder with the agent choice's keys plus "schema"; returns its id.
    // Throws when the process cannot be started.
    virtual JSString open(const JSString& folder, const JSObject& options) = 0;
    // Sends the one turn of a run. Folder and options are accepted so both drivers are
    // called alike; a run keeps the ones it was opened with.
    virtual JSPromise<JSValue> run(const JSString& id, const std::vector<InputItem>& input,
                                   const std::optional<JSString>& folder = std::nullopt,
                                   const std::optional<JSObject>& options = std::nullopt) = 0;
    virtual void release(const JSString& id) = 0;
    virtual void close() = 0;

    virtual void onEvent(std::function<void(const CoderEvent&)> listener) = 0;
};

} // namespace pemblit
