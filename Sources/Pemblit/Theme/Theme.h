#pragma once

#include "Moppetry/BotAvatarType.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace Pemblit {

// One pet's colour theme. Colours are 0xRRGGBB sRGB values.
struct Theme {
    Moppetry::BotAvatarType pet;
    bool dark = false;
    uint32_t background = 0;
    uint32_t surface = 0;
    uint32_t raised = 0;
    uint32_t text = 0;
    uint32_t secondary = 0;
    uint32_t tertiary = 0;
    uint32_t accent = 0;
    uint32_t onAccent = 0;

    bool operator==(const Theme& other) const = default;

    // The eight themed pets, in the order the pet picker offers them.
    static const std::vector<Theme>& all();
    // The pet's theme; any pet without one gets clover's.
    static Theme of(Moppetry::BotAvatarType pet);
    // Same, from a saved pet text; text that names no pet gives clover.
    static Theme named(const std::string& rawValue);
    static const Theme& clover();

    // The pet after the first "--pet" of the process arguments, computed once.
    static std::optional<Moppetry::BotAvatarType> launchPet();
    // The same rule over any argument list.
    static std::optional<Moppetry::BotAvatarType> launchPet(const QStringList& arguments);
};

} // namespace Pemblit
