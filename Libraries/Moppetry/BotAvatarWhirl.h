#pragma once

namespace Moppetry {

// Swirl-ink settings; a strength of 0 draws no swirl.
struct BotAvatarWhirl {
    double strength = 0;
    double size = 1;
    double width = 1;
    double length = 1;
    double tilt = 1;

    static constexpr BotAvatarWhirl on() { return {1, 1, 1, 1, 1}; }
    static constexpr BotAvatarWhirl off() { return {0, 1, 1, 1, 1}; }

    bool operator==(const BotAvatarWhirl&) const = default;
};

} // namespace Moppetry
