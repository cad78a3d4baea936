#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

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

inline constexpr auto botAvatarTypeNames = Namesake::rawNames<BotAvatarType>(
    "clover", "flower", "triangle", "square", "blob", "ghost", "circle", "drop", "star", "droid", "mech",
    "alien", "hexagon", "cat", "cloud", "pill", "pebble", "puddle");
inline constexpr auto allBotAvatarTypes = botAvatarTypeNames.cases();

inline constexpr std::string_view rawValue(BotAvatarType type) { return botAvatarTypeNames.of(type); }

// Exact, case-sensitive match of a raw value; anything else gives no type.
inline constexpr std::optional<BotAvatarType> botAvatarTypeFromRawValue(std::string_view text) {
    return botAvatarTypeNames.find(text);
}

} // namespace Moppetry
