#pragma once

#include "Moppetry/BotAvatarColorScheme.h"
#include "Moppetry/BotAvatarFace.h"
#include "Moppetry/BotAvatarJumpConfig.h"
#include "Moppetry/BotAvatarShading.h"
#include "Moppetry/BotAvatarState.h"
#include "Moppetry/BotAvatarType.h"
#include "Moppetry/BotAvatarWhirl.h"
#include "Moppetry/BotColor.h"

#include <optional>

namespace Moppetry {

// The 22 settings that describe an avatar, in their fixed order, with their defaults. Ranges are
// enforced when the model applies them. Built with designated initialisers:
//   BotAvatarSettings{.type = BotAvatarType::cat, .size = 96, .shading = BotAvatarShading::flat}
struct BotAvatarSettings {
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
    std::optional<BotAvatarColorScheme> theme;
    BotAvatarWhirl whirl = BotAvatarWhirl::off();
    BotAvatarJumpConfig jump = BotAvatarJumpConfig::defaults();

    bool operator==(const BotAvatarSettings&) const = default;
};

} // namespace Moppetry
