#pragma once

// What the engine needs of the agent drivers' shared tables: the result schemas, Claude's
// models and the reading of Codex's model list. `drivers()` gives the drivers' own; the
// engine takes nothing less than all four.

#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Models/AgentModel.h"

#include <functional>
#include <vector>

namespace pemblit {

struct AgentDefaults {
    std::function<JSObject()> resultSchema;
    std::function<JSObject()> titledResultSchema;
    std::function<std::vector<AgentModel>()> claudeModels;
    // Appends the visible models of a "model/list" result; throws on a wrong shape.
    std::function<void(const JSValue&, std::vector<AgentModel>&)> appendCodexModels;

    // True when every part is there.
    bool complete() const { return resultSchema && titledResultSchema && claudeModels && appendCodexModels; }

    static AgentDefaults drivers();
};

} // namespace pemblit
