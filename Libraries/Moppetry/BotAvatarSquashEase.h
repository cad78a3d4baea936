#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

namespace Moppetry {

// Shape of the landing squash.
enum class BotAvatarSquashEase { sharp, pulse, soft, bouncy };

inline constexpr auto botAvatarSquashEaseNames =
    Namesake::rawNames<BotAvatarSquashEase>("sharp", "pulse", "soft", "bouncy");
inline constexpr auto allBotAvatarSquashEases = botAvatarSquashEaseNames.cases();

inline constexpr std::string_view rawValue(BotAvatarSquashEase ease) {
    return botAvatarSquashEaseNames.of(ease);
}
inline constexpr std::optional<BotAvatarSquashEase> botAvatarSquashEaseFromRawValue(std::string_view text) {
    return botAvatarSquashEaseNames.find(text);
}

} // namespace Moppetry
