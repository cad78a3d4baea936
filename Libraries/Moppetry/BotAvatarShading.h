#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

namespace Moppetry {

// Surface finish: the baked plastic, or one of three drawn finishes.
enum class BotAvatarShading { plastic, crisp, smooth, flat };

inline constexpr auto botAvatarShadingNames =
    Namesake::rawNames<BotAvatarShading>("plastic", "crisp", "smooth", "flat");
inline constexpr auto allBotAvatarShadings = botAvatarShadingNames.cases();

inline constexpr std::string_view rawValue(BotAvatarShading shading) {
    return botAvatarShadingNames.of(shading);
}
inline constexpr std::optional<BotAvatarShading> botAvatarShadingFromRawValue(std::string_view text) {
    return botAvatarShadingNames.find(text);
}

} // namespace Moppetry
