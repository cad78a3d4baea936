#pragma once

#include "Moppetry/BotAvatarColorScheme.h"
#include "Moppetry/BotAvatarFace.h"
#include "Moppetry/BotAvatarShading.h"
#include "Moppetry/BotAvatarShapes.h"
#include "Moppetry/BotAvatarType.h"
#include "Moppetry/BotAvatarWhirl.h"
#include "Moppetry/BotColor.h"
#include "Namesake/RawNames.h"

#include <optional>
#include <string>
#include <string_view>

namespace Moppetry {

// How extruded slices are combined: `vector` fills every slice on its own; the others merge runs of
// equally coloured slices into one fill. `auto_` carries the raw value "auto".
enum class BotAvatarSides { auto_, vector, merged };

NAMESAKE_RAW_NAMES(BotAvatarSides, "auto", "vector", "merged");

// Everything one frame of drawing needs besides the pose. The outline serves both as the filled
// path and as the plastic finish's raster source.
struct BotAvatarDrawConfig {
    BotAvatarPath path;
    BotAvatarFace face = BotAvatarFace::eyes;
    double faceX = 50;
    double faceY = 50;
    double faceScale = 1;
    BotColor color;
    BotColor ink;
    BotAvatarShading shading = BotAvatarShading::plastic;
    double shadow = 0.35;
    double highlight = 1.3;
    double depth = 0.65;
    double light = 265;
    double rim = 0.5;
    double spread = 1.55;
    std::string typeKey;
    bool still = false;
    BotAvatarPath parts;
    double partsDepth = 0.4;
    BotAvatarColorScheme theme = BotAvatarColorScheme::dark;
    double scale = 2;
    BotAvatarWhirl whirl = BotAvatarWhirl::off();
    BotAvatarSides sides = BotAvatarSides::auto_;

    BotAvatarDrawConfig(BotAvatarType type = BotAvatarType::clover, std::optional<BotAvatarFace> face = std::nullopt,
                        std::optional<BotColor> color = std::nullopt, std::optional<BotColor> ink = std::nullopt);
};

} // namespace Moppetry
