#pragma once

// The coding agents the helper drives (member "agent" of agent choices and models).

#include "PemblitCore/Models/TextEnum.h"

namespace pemblit {

enum class AgentName { codex, claude };

template <> struct EnumTexts<AgentName> {
    static constexpr std::array<std::string_view, 2> values{"codex", "claude"};
};

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::AgentName);
