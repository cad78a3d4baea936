/*
 * Turns an accent colour and gradient settings into one adjusted colour and 32 mix shares, then
 * maps canvas points to indices into those shares. The constructor fixes the direction, centre and
 * span that colorIndex reads.
 */
#include "Vocarn/Render/ColorRamp.h"

#include "Vocarn/Engine/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vocarn {

ColorRamp::ColorRamp(const OrbColors& colors)
{
    const double s = clamp01(colors.saturation);
    const double nb = clamp01(colors.neutral);
    for (int j = 0; j < 32; ++j) {
        // The floor of 0.05 keeps the division finite. As g goes from 0 to 1, the smoothstep below
        // lifts the share from s * (1 - nb) to s.
        const double g = clamp01((j / 31.0 - colors.start) / std::max(colors.width, 0.05));
        mix[static_cast<size_t>(j)] = s * (1 - nb * (1 - g * g * (3 - 2 * g)));
    }
    rgb = adjustAccent(colors.accent, colors.hue, clamp01(colors.vivid), colors.brightness);
    ca = std::cos(colors.angle * std::numbers::pi / 180);
    sa = std::sin(colors.angle * std::numbers::pi / 180);
    half = 0.5 * colors.size;
    span = 0.8 * colors.size;
}

int ColorRamp::colorIndex(double x, double y) const
{
    // A canvas without size has no gradient to place a point on.
    if (!(span > 0))
        return 0;
    // The canvas centre gives 15.5, which rounds to 16. Points 0.4 of the size away along the
    // direction reach 0 or 31, and the clamp holds those farther out.
    const double u = (((x - half) * ca + (y - half) * sa) / span + 0.5) * 31;
    if (!std::isfinite(u))
        return 0;
    return static_cast<int>(std::clamp(std::round(u), 0.0, 31.0));
}

RGB adjustAccent(const RGB& rgb, double hue, double vivid, double brightness)
{
    const double r = rgb.r / 255, g = rgb.g / 255, b = rgb.b / 255;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, sat = 0;
    if (mx != mn) {
        const double d = mx - mn;
        const double room = 1 - std::abs(2 * l - 1);
        sat = room > 1e-12 ? d / room : 0;
        if (mx == r)
            h = 60 * std::fmod((g - b) / d, 6.0);
        else if (mx == g)
            h = 60 * ((b - r) / d + 2);
        else
            h = 60 * ((r - g) / d + 4);
    }
    // Vividness pulls lightness towards the middle: l = 0.9 with vivid = 1 and brightness = 1
    // becomes 0.66.
    double l2 = brightness * ((1 - 0.6 * vivid) * (l - 0.5) + 0.5);
    double t = 0;
    if (l2 >= 1)
        l2 = 1;
    else if (l2 < 0)
        l2 = 0;
    else
        t = std::min(l2, 1 - l2);
    const double H = std::fmod(std::fmod(hue + h, 360.0) + 360, 360.0);
    const double a = std::min((vivid + 1) * sat, 1.0) * t;
    auto channel = [&](double n) {
        const double k = std::fmod(n + H / 30, 12.0);
        const double value = l2 - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
        return std::round(255 * value);
    };
    return {channel(0), channel(8), channel(4)};
}

} // namespace Vocarn
