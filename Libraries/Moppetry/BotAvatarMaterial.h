#pragma once

namespace Moppetry {

// The plastic finish's material settings, which its matcap is built from.
struct BotAvatarMaterial {
    double shadow = 0.35;
    double highlight = 1.3;
    double spread = 1.55;
    double rim = 0.5;
    bool operator==(const BotAvatarMaterial&) const = default;
};

} // namespace Moppetry
