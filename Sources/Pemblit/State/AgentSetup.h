#pragma once

#include "Pemblit/State/AgentReadiness.h"

#include <optional>
#include <string>

namespace Pemblit {

// The setup card for a coding agent that is missing, signed out or failing.
struct AgentSetup {
    std::string agent; // "claude" or "codex"
    AgentReadiness readiness;
    std::optional<std::string> alternative; // the other agent, when that one is ready

    // Published install scripts of the agents' makers; fixed https addresses, never from input.
    static constexpr const char* claudeInstallScript = "https://claude.ai/install.sh";
    static constexpr const char* codexInstallScript = "https://openai.com/codex/install.sh";

    // "not_found", "signed_out", or "error" for any other status.
    std::string errorCode() const;
    std::string displayName() const;
    std::string title() const;
    std::string detail() const;
    // The command shown on the card and run in a terminal on request.
    std::string command() const;
    std::string installCommand() const;

    bool operator==(const AgentSetup&) const = default;
};

} // namespace Pemblit
