/*
 * Holds plain jump and squash numbers with no checks of its own; BotAvatarModel::apply takes a
 * copy and makes it finite and bounded before the simulation gets it.
 */
#pragma once

#include "Moppetry/BotAvatarSquashEase.h"

namespace Moppetry {

// Jump and squash settings; built with designated initialisers, e.g. {.every = 0}.
struct BotAvatarJumpConfig {
    double height = 26;
    double time = 0.68;
    double stretch = 1.0;
    double squash = 1.15;
    double squashTime = 0.37;
    BotAvatarSquashEase squashEase = BotAvatarSquashEase::pulse;
    double clickSquashTime = 0.24;
    double spin = 1.0;
    double lean = 6;
    double every = 8;
    double land = 0;

    // Built on the first call, then shared by reference.
    static const BotAvatarJumpConfig& defaults() {
        static const BotAvatarJumpConfig value{};
        return value;
    }

    bool operator==(const BotAvatarJumpConfig&) const = default;
};

} // namespace Moppetry
