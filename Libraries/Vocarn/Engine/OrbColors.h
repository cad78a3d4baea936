#pragma once

#include "Vocarn/Emotion/RGB.h"

namespace Vocarn {

// Colour settings of the dot and stroke painters, built by the canvas from the style.
struct OrbColors {
    double saturation = 0; // 0 switches the ramp off
    RGB accent;
    double angle = 0;      // degrees
    double neutral = 0;
    double size = 200;
    double vivid = 0;
    double brightness = 1;
    double hue = 0;
    double start = 0;
    double width = 1;
};

} // namespace Vocarn
