#pragma once

#include "Moppetry/BotAvatarSettings.h"

namespace Moppetry {

// The settings as the model applies them: the theme resolved against the environment, the display
// scale capped at 2 and the environment's reduce-motion choice. Equality is plain field equality, so
// a NaN field never equals itself and forces a re-apply.
struct BotAvatarProps {
    BotAvatarType type = BotAvatarType::clover;
    std::optional<BotAvatarFace> face;
    BotAvatarState state = BotAvatarState::default_;
    double size = 64;
    std::optional<BotColor> color;
    std::optional<BotColor> ink;
    double brightness = 1;
    double saturation = 1.5;
    double speed = 1;
    bool paused = false;
    std::optional<double> seed;
    BotAvatarShading shading = BotAvatarShading::plastic;
    double shadow = 0.35;
    double highlight = 1.3;
    double depth = 0.65;
    double light = 265;
    double rim = 0.5;
    double spread = 1.55;
    bool interactive = true;
    BotAvatarColorScheme theme = BotAvatarColorScheme::dark;
    BotAvatarWhirl whirl = BotAvatarWhirl::off();
    BotAvatarJumpConfig jump = BotAvatarJumpConfig::defaults();
    double scale = 2;
    bool reduceMotion = false;

    static BotAvatarProps from(const BotAvatarSettings& settings, BotAvatarColorScheme environmentScheme,
                               double displayScale, bool reduceMotion);

    bool operator==(const BotAvatarProps&) const = default;
};

} // namespace Moppetry
