#pragma once

#include "Moppetry/RawValues.h"

#include <array>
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

inline constexpr std::array<BotAvatarType, 18> allBotAvatarTypes = {
    BotAvatarType::clover, BotAvatarType::flower, BotAvatarType::triangle, BotAvatarType::square,
    BotAvatarType::blob,   BotAvatarType::ghost,  BotAvatarType::circle,   BotAvatarType::drop,
    BotAvatarType::star,   BotAvatarType::droid,  BotAvatarType::mech,     BotAvatarType::alien,
    BotAvatarType::hexagon, BotAvatarType::cat,   BotAvatarType::cloud,    BotAvatarType::pill,
    BotAvatarType::pebble, BotAvatarType::puddle,
};

inline constexpr std::string_view rawValue(BotAvatarType type) {
    constexpr std::array<std::string_view, 18> names = {
        "clover", "flower", "triangle", "square", "blob", "ghost", "circle", "drop", "star",
        "droid",  "mech",   "alien",    "hexagon", "cat", "cloud", "pill",  "pebble", "puddle",
    };
    return names[static_cast<size_t>(type)];
}

// Exact, case-sensitive match of a raw value; anything else gives no type.
inline constexpr std::optional<BotAvatarType> botAvatarTypeFromRawValue(std::string_view text) {
    return caseFromRawValue(allBotAvatarTypes, text);
}

} // namespace Moppetry
