#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

namespace Moppetry {

// The avatar's mood. `default_` carries the raw value "default" (a reserved word in C++).
enum class BotAvatarState { default_, working, sleeping };

inline constexpr auto botAvatarStateNames =
    Namesake::rawNames<BotAvatarState>("default", "working", "sleeping");
inline constexpr auto allBotAvatarStates = botAvatarStateNames.cases();

inline constexpr std::string_view rawValue(BotAvatarState state) { return botAvatarStateNames.of(state); }

// The word people see.
inline constexpr std::string_view label(BotAvatarState state) {
    return state == BotAvatarState::default_ ? "idle" : rawValue(state);
}

inline constexpr std::optional<BotAvatarState> botAvatarStateFromRawValue(std::string_view text) {
    return botAvatarStateNames.find(text);
}

} // namespace Moppetry
