#pragma once

#include "Moppetry/BotAvatarSettings.h"

namespace Moppetry {

// The settings as the model applies them: the theme resolved against the environment, the display
// scale capped at 2 and the environment's reduce-motion choice. Equality is plain field equality, so
// a NaN field never equals itself and forces a re-apply.
struct BotAvatarProps : BotAvatarSettings {
    // The resolved theme; the settings' own optional one stays unset here.
    BotAvatarColorScheme theme = BotAvatarColorScheme::dark;
    double scale = 2;
    bool reduceMotion = false;

    static BotAvatarProps from(const BotAvatarSettings& settings, BotAvatarColorScheme environmentScheme,
                               double displayScale, bool reduceMotion);

    bool operator==(const BotAvatarProps&) const = default;
};

} // namespace Moppetry
