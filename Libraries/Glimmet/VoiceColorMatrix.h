#pragma once

#include "Glimmet/VoiceGlowColor.h"

#include <array>

namespace Glimmet {

// A 3 x 3 colour matrix, row-major: hue rotation and brightness, then saturation.
struct VoiceColorMatrix {
    using Matrix = std::array<double, 9>;
    using Channels = std::array<float, 3>;

    static Matrix identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
    static Matrix composed(double hueDegrees, double brightness, double saturation);
    // Channels 0...1.
    static Channels apply(const Matrix& matrix, const VoiceGlowColor& color);
};

} // namespace Glimmet
