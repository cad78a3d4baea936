/*
 * Fills a drawing configuration from a type's preset and shapes, with optional overrides for face,
 * colour and ink.
 */
#include "Moppetry/BotAvatarDrawConfig.h"

#include "Moppetry/BotAvatarPreset.h"

namespace Moppetry {

BotAvatarDrawConfig::BotAvatarDrawConfig(BotAvatarType type, std::optional<BotAvatarFace> chosenFace,
                                         std::optional<BotColor> chosenColor, std::optional<BotColor> chosenInk) {
    const BotAvatarPreset& p = preset(type);
    path = shapePath(type);
    face = chosenFace.value_or(p.face);
    faceX = p.faceX;
    faceY = p.faceY;
    faceScale = p.faceScale;
    color = chosenColor.value_or(p.color);
    // Must follow the colour assignment, since automatic ink is derived from the final colour,
    // chosen or preset.
    ink = chosenInk ? *chosenInk : color.autoInk();
    typeKey = std::string(rawValue(type));
    parts = partsPath(type);
}

} // namespace Moppetry
