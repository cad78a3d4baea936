#pragma once

#include "Moppetry/RawValues.h"

#include <array>
#include <optional>
#include <string_view>

namespace Moppetry {

// Surface finish: the baked plastic, or one of three drawn finishes.
enum class BotAvatarShading { plastic, crisp, smooth, flat };

inline constexpr std::array<BotAvatarShading, 4> allBotAvatarShadings = {
    BotAvatarShading::plastic, BotAvatarShading::crisp, BotAvatarShading::smooth, BotAvatarShading::flat};

inline constexpr std::string_view rawValue(BotAvatarShading shading) {
    constexpr std::array<std::string_view, 4> names = {"plastic", "crisp", "smooth", "flat"};
    return names[static_cast<size_t>(shading)];
}

inline constexpr std::optional<BotAvatarShading> botAvatarShadingFromRawValue(std::string_view text) {
    return caseFromRawValue(allBotAvatarShadings, text);
}

} // namespace Moppetry
