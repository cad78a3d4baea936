/*
 * Builds a choice from typed arguments, storing the agent as its raw text and skipping each
 * optional that is empty.
 */
#include "PemblitCore/Models/AgentChoice.h"

namespace pemblit {

AgentChoice::AgentChoice(AgentName agent, std::optional<JSString> model, std::optional<JSString> effort,
                         std::optional<bool> fast)
{
    setAgent(rawValue(agent));
    if (model) setModel(model);
    if (effort) setEffort(effort);
    if (fast) setFast(fast);
}

} // namespace pemblit
