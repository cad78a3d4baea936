#include "Moppetry/BotAvatarProps.h"

#include <algorithm>
#include <cmath>

namespace Moppetry {

BotAvatarProps BotAvatarProps::from(const BotAvatarSettings& s, BotAvatarColorScheme environmentScheme,
                                    double displayScale, bool reduceMotion) {
    BotAvatarProps p;
    p.type = s.type;
    p.face = s.face;
    p.state = s.state;
    p.size = s.size;
    p.color = s.color;
    p.ink = s.ink;
    p.brightness = s.brightness;
    p.saturation = s.saturation;
    p.speed = s.speed;
    p.paused = s.paused;
    p.seed = s.seed;
    p.shading = s.shading;
    p.shadow = s.shadow;
    p.highlight = s.highlight;
    p.depth = s.depth;
    p.light = s.light;
    p.rim = s.rim;
    p.spread = s.spread;
    p.interactive = s.interactive;
    p.theme = s.theme.value_or(environmentScheme);
    p.whirl = s.whirl;
    p.jump = s.jump;
    p.scale = std::min(std::isfinite(displayScale) && displayScale > 0 ? displayScale : 1.0, 2.0);
    p.reduceMotion = reduceMotion;
    return p;
}

} // namespace Moppetry
