#pragma once

#include "Vocarn/Emotion/RGB.h"
#include "Vocarn/Engine/OrbColors.h"

#include <array>

namespace Vocarn {

// The accent colour of the dot and stroke painters and its share along the gradient direction.
struct ColorRamp {
    RGB rgb;
    std::array<double, 32> mix{};
    double ca = 1;
    double sa = 0;
    double half = 100;
    double span = 160;

    explicit ColorRamp(const OrbColors& colors);

    // The colour index 0...31 of a canvas point.
    int colorIndex(double x, double y) const;
};

// An HSL adjustment of the accent: hue shift, vividness and brightness.
RGB adjustAccent(const RGB& rgb, double hue, double vivid, double brightness);

} // namespace Vocarn
