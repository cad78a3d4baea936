#pragma once

#include <optional>

namespace Vocarn {

// The settings of one follower step.
struct FollowerConfig {
    double sensitivity = 1;
    double threshold = 0.04;
    double attack = 0.06;
    double release = 0.32;
    double idle = 0.1;
    double driveGain = 1;
    double calm = 0.4;
    double rate = 1;
    bool processing = false;
    std::optional<double> direction;
    double panSpeed = 1.0;
};

} // namespace Vocarn
