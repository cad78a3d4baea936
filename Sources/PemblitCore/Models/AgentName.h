#pragma once

// The coding agents the helper drives (member "agent" of agent choices and models).

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

PEMBLIT_TEXT_ENUM(AgentName, codex, claude);

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::AgentName);
