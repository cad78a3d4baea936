#pragma once

#include "Vocarn/Engine/Vec3.h"

#include <vector>

namespace Vocarn {

// The analysed voice of one instant: the frame functions' only view of it.
struct VoiceInput {
    double level = 0;
    Vec3 bands;
    double soft = 0;
    Vec3 softBands;
    std::vector<double> spectrum = std::vector<double>(16, 0.0);
    double drive = 0;
    double processing = 0;
    double spin = 0;
    double pan = 0;

    static const VoiceInput& silence();

    friend bool operator==(const VoiceInput&, const VoiceInput&) = default;
};

} // namespace Vocarn
