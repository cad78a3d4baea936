#pragma once

#include "Moppetry/BotAvatarFace.h"
#include "Moppetry/BotAvatarType.h"
#include "Moppetry/BotColor.h"

#include <string>

namespace Moppetry {

// Built-in defaults of one body type.
struct BotAvatarPreset {
    std::string label;
    BotColor color;
    BotAvatarFace face = BotAvatarFace::eyes;
    double faceX = 50;
    double faceY = 50;
    double faceScale = 1;
};

// The preset table row of a type (built once, thread-safe).
const BotAvatarPreset& preset(BotAvatarType type);
inline const BotColor& paletteColor(BotAvatarType type) { return preset(type).color; }

} // namespace Moppetry
