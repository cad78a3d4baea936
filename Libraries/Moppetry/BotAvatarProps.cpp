/*
 * Builds the props from the settings plus what the environment supplies.
 */
#include "Moppetry/BotAvatarProps.h"

#include <algorithm>
#include <cmath>

namespace Moppetry {

BotAvatarProps BotAvatarProps::from(const BotAvatarSettings& s, BotAvatarColorScheme environmentScheme,
                                    double displayScale, bool reduceMotion) {
    BotAvatarProps p;
    static_cast<BotAvatarSettings&>(p) = s;
    // Equality also compares the base's theme, so a leftover value would make equal resolved
    // themes differ.
    p.BotAvatarSettings::theme.reset();
    p.theme = s.theme.value_or(environmentScheme);
    // A scale of 3 becomes 2; NaN, infinity, 0 and negatives become 1.
    p.scale = std::min(std::isfinite(displayScale) && displayScale > 0 ? displayScale : 1.0, 2.0);
    p.reduceMotion = reduceMotion;
    return p;
}

} // namespace Moppetry
