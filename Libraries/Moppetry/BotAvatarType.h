#pragma once

#include "Namesake/RawNames.h"

namespace Moppetry {

// The pet's body. The raw value (the case name) is what settings and usage events store.
enum class BotAvatarType {
    clover,
    flower,
    triangle,
    square,
    blob,
    ghost,
    circle,
    drop,
    star,
    droid,
    mech,
    alien,
    hexagon,
    cat,
    cloud,
    pill,
    pebble,
    puddle,
};

NAMESAKE_RAW_NAMES(BotAvatarType, "clover", "flower", "triangle", "square", "blob", "ghost", "circle", "drop",
                   "star", "droid", "mech", "alien", "hexagon", "cat", "cloud", "pill", "pebble", "puddle");
inline constexpr auto allBotAvatarTypes = Namesake::allCases<BotAvatarType>();

} // namespace Moppetry
