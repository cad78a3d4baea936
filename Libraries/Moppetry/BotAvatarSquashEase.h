#pragma once

#include "Moppetry/RawValues.h"

#include <array>
#include <optional>
#include <string_view>

namespace Moppetry {

// Shape of the landing squash.
enum class BotAvatarSquashEase { sharp, pulse, soft, bouncy };

inline constexpr std::array<BotAvatarSquashEase, 4> allBotAvatarSquashEases = {
    BotAvatarSquashEase::sharp, BotAvatarSquashEase::pulse, BotAvatarSquashEase::soft, BotAvatarSquashEase::bouncy};

inline constexpr std::string_view rawValue(BotAvatarSquashEase ease) {
    constexpr std::array<std::string_view, 4> names = {"sharp", "pulse", "soft", "bouncy"};
    return names[static_cast<size_t>(ease)];
}

inline constexpr std::optional<BotAvatarSquashEase> botAvatarSquashEaseFromRawValue(std::string_view text) {
    return caseFromRawValue(allBotAvatarSquashEases, text);
}

} // namespace Moppetry
