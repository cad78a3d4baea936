/*
 * Folds hue rotation, brightness and saturation into one 3 x 3 matrix, and applies such a matrix
 * to a 0...255 colour to get channels in 0...1.
 */
#include "Glimmet/VoiceColorMatrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Glimmet {

VoiceColorMatrix::Matrix VoiceColorMatrix::composed(double hueDegrees, double brightness, double saturation)
{
    const double theta = hueDegrees * std::numbers::pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    // Each row sums to 1 at any angle, so greys keep their value; 0 degrees gives the identity.
    Matrix h{0.213 + 0.787 * c - 0.213 * s, 0.715 - 0.715 * c - 0.715 * s, 0.072 - 0.072 * c + 0.928 * s,
             0.213 - 0.213 * c + 0.143 * s, 0.715 + 0.285 * c + 0.140 * s, 0.072 - 0.072 * c - 0.283 * s,
             0.213 - 0.213 * c - 0.787 * s, 0.715 - 0.715 * c + 0.715 * s, 0.072 + 0.928 * c + 0.072 * s};
    for (double& v : h)
        v *= brightness;
    const double k = saturation;
    // At k = 1 this is the identity; at k = 0 the three rows are equal, so any colour turns grey.
    const Matrix sat{0.213 + 0.787 * k, 0.715 - 0.715 * k, 0.072 - 0.072 * k,
                     0.213 - 0.213 * k, 0.715 + 0.285 * k, 0.072 - 0.072 * k,
                     0.213 - 0.213 * k, 0.715 - 0.715 * k, 0.072 + 0.928 * k};
    // Must start at zero, as the products are added up. `sat` stands on the left, so it acts after
    // hue and brightness.
    Matrix out{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            for (int i = 0; i < 3; ++i)
                out[row * 3 + col] += sat[row * 3 + i] * h[i * 3 + col];
    return out;
}

VoiceColorMatrix::Channels VoiceColorMatrix::apply(const Matrix& m, const VoiceGlowColor& color)
{
    const double r = color.r / 255, g = color.g / 255, b = color.b / 255;
    Channels out{};
    for (int row = 0; row < 3; ++row) {
        const double v = m[row * 3] * r + m[row * 3 + 1] * g + m[row * 3 + 2] * b;
        // std::clamp lets NaN through, so NaN is turned into 0 first.
        out[row] = std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
    return out;
}

} // namespace Glimmet
