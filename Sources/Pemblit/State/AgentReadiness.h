#pragma once

#include "Pemblit/State/DecodeError.h"
#include "PemblitCore/JS/JSValue.h"

#include <map>
#include <optional>
#include <string>

namespace Pemblit {

// Whether a coding agent can be used: "ready", or a short reason such as "not_found".
struct AgentReadiness {
    std::string status;
    std::optional<std::string> code;

    bool isReady() const { return status == "ready"; }

    static AgentReadiness decode(const pemblit::JSValue& value);
    // The "agents" event's map from agent name to readiness, decoded as one value.
    static std::map<std::string, AgentReadiness> decodeMap(const pemblit::JSValue& value);
    pemblit::JSValue toJSON() const;

    bool operator==(const AgentReadiness&) const = default;
};

} // namespace Pemblit
