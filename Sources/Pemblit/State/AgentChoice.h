#pragma once

#include "Pemblit/State/DecodeError.h"
#include "PemblitCore/JS/JSValue.h"

#include <optional>
#include <string>

namespace Pemblit {

// The coding agent, model and effort a project or task uses.
struct AgentChoice {
    std::string agent; // "codex" or "claude"
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<bool> fast;

    static AgentChoice decode(const pemblit::JSValue& value);
    // Absent fields are left out; this is what "setProjectAgent" carries.
    pemblit::JSValue toJSON() const;

    bool operator==(const AgentChoice&) const = default;
};

} // namespace Pemblit
