#pragma once

// What the engine tells its listeners; the line endpoint turns each into one message.

#include "PemblitCore/JS/JSValue.h"

#include <vector>

namespace pemblit {

struct EngineEvent {
    enum class Kind { state, audioStart, audioStop, marks, marksHeld, agents, suggestions };

    static EngineEvent state(JSObject object) { return EngineEvent(Kind::state, std::move(object)); }
    static EngineEvent audioStart(JSValue id) { return EngineEvent(Kind::audioStart, {}, std::move(id)); }
    static EngineEvent audioStop(JSValue id) { return EngineEvent(Kind::audioStop, {}, std::move(id)); }
    static EngineEvent marks(JSValue id, bool committed)
    {
        EngineEvent event(Kind::marks, {}, std::move(id));
        event.committed = committed;
        return event;
    }
    static EngineEvent marksHeld(JSValue id) { return EngineEvent(Kind::marksHeld, {}, std::move(id)); }
    static EngineEvent agents(JSObject object) { return EngineEvent(Kind::agents, std::move(object)); }
    static EngineEvent suggestions(std::vector<JSString> folders)
    {
        EngineEvent event(Kind::suggestions);
        event.folders = std::move(folders);
        return event;
    }

    Kind kind;
    // The state object of `state`, the agents object of `agents`.
    JSObject object;
    // The voice request id of `audioStart`, `audioStop`, `marks` and `marksHeld`.
    JSValue id;
    bool committed = false;
    std::vector<JSString> folders;

private:
    explicit EngineEvent(Kind kind, JSObject object = {}, JSValue id = {})
        : kind(kind), object(std::move(object)), id(std::move(id))
    {}
};

} // namespace pemblit
