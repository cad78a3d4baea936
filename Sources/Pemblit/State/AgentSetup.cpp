/*
 * Turns an agent's readiness into the words and the shell command of its setup card. title(),
 * detail() and command() each branch on errorCode(), so the card agrees with itself on which of
 * the three cases applies. An agent other than "claude" is treated as Codex throughout.
 */
#include "Pemblit/State/AgentSetup.h"

namespace Pemblit {

std::string AgentSetup::errorCode() const
{
    if (readiness.status == "not_found" || readiness.status == "signed_out")
        return readiness.status;
    return "error";
}

std::string AgentSetup::displayName() const { return agent == "claude" ? "Claude Code" : "Codex"; }

std::string AgentSetup::title() const
{
    std::string code = errorCode();
    if (code == "not_found")
        return "Install " + displayName();
    if (code == "signed_out")
        return "Sign in to " + displayName();
    return displayName() + " didn't start";
}

std::string AgentSetup::detail() const
{
    std::string code = errorCode();
    if (code == "not_found")
        return "Pemblit edits with " + displayName() + ". Run this in Terminal, then check again.";
    if (code == "signed_out")
        return "Run this in Terminal, then check again.";
    return "Error: " + readiness.code.value_or("unknown") + ". Reinstall it in Terminal, then check again.";
}

std::string AgentSetup::installCommand() const
{
    if (agent == "claude")
        return std::string("curl -fsSL ") + claudeInstallScript + " | bash";
    return std::string("curl -fsSL ") + codexInstallScript + " | sh";
}

std::string AgentSetup::command() const
{
    // Only a signed-out agent gets a login command; "not_found" and "error" both get the
    // installer, in line with the wording of detail().
    if (errorCode() == "signed_out")
        return agent == "claude" ? "claude auth login" : "codex login";
    return installCommand();
}

} // namespace Pemblit
