#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace Moppetry {

// The avatar's mood. `default_` carries the raw value "default" (a reserved word in C++).
enum class BotAvatarState { default_, working, sleeping };

inline constexpr std::array<BotAvatarState, 3> allBotAvatarStates = {
    BotAvatarState::default_, BotAvatarState::working, BotAvatarState::sleeping};

inline constexpr std::string_view rawValue(BotAvatarState state) {
    switch (state) {
    case BotAvatarState::default_: return "default";
    case BotAvatarState::working: return "working";
    case BotAvatarState::sleeping: return "sleeping";
    }
    return "default";
}

// The word people see.
inline constexpr std::string_view label(BotAvatarState state) {
    return state == BotAvatarState::default_ ? "idle" : rawValue(state);
}

inline constexpr std::optional<BotAvatarState> botAvatarStateFromRawValue(std::string_view text) {
    for (BotAvatarState state : allBotAvatarStates) {
        if (rawValue(state) == text) return state;
    }
    return std::nullopt;
}

} // namespace Moppetry
