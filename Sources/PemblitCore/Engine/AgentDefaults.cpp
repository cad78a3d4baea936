/*
 * Builds the table of functions through which the engine reaches the agent drivers, with all four
 * entries set so that `complete()` holds.
 */
#include "PemblitCore/Engine/AgentDefaults.h"

#include "PemblitCore/Agents/Agents.h"

namespace pemblit {

AgentDefaults AgentDefaults::drivers()
{
    AgentDefaults defaults;
    defaults.resultSchema = [] { return Agents::resultSchema(); };
    defaults.titledResultSchema = [] { return Agents::titledResultSchema(); };
    defaults.claudeModels = [] { return Agents::claudeModels(); };
    defaults.appendCodexModels = &Agents::appendCodexModels;
    return defaults;
}

} // namespace pemblit
