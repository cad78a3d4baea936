#pragma once

#include "Moppetry/BotAvatarState.h"

#include <array>

namespace Moppetry {

// One drawn pose. Angles in radians, lengths in the 100-unit body box (y down).
struct BotAvatarPose {
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
    double x = 0;
    double y = 0;
    double sx = 1;
    double sy = 1;
    double eyeOpen = 1;
    double blinkL = 0;
    double blinkR = 0;
    double lookX = 0;
    double lookY = 0;
    double breath = 0;
    double laugh = 0;
    double whirl = 0;
    double whirlAngle = 0;
    std::array<double, 3> w = {1, 0, 0}; // default, working, sleeping

    // The still pose of a mood, drawn when motion is reduced.
    static BotAvatarPose rest(BotAvatarState state);

    bool operator==(const BotAvatarPose&) const = default;
};

} // namespace Moppetry
