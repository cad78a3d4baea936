#pragma once

#include "Namesake/RawNames.h"

#include <string_view>

namespace Moppetry {

// The avatar's mood. `default_` carries the raw value "default" (a reserved word in C++).
enum class BotAvatarState { default_, working, sleeping };

NAMESAKE_RAW_NAMES(BotAvatarState, "default", "working", "sleeping");
inline constexpr auto allBotAvatarStates = Namesake::allCases<BotAvatarState>();

// The word people see.
inline constexpr std::string_view label(BotAvatarState state) {
    return state == BotAvatarState::default_ ? "idle" : rawValue(state);
}

} // namespace Moppetry
