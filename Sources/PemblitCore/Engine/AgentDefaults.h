#pragma once

// What the engine needs of the agent drivers' shared tables: the result schemas, Claude's
// models and the reading of Codex's model list. The helper's start-up passes the drivers'
// own; `standIn()` gives small equivalents so the engine works and tests without them.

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

    static AgentDefaults standIn();
};

} // namespace pemblit
