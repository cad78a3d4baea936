/*
 * Converts colours between sRGB and OKLab through Tintwell's shared maths, and blends two of them
 * linearly in that space.
 */
#include "Glimmet/OKLab.h"

#include "Tintwell/OKLabMath.h"

#include <algorithm>
#include <cmath>

namespace Glimmet {

OKLab::OKLab(const VoiceGlowColor& color) : OKLab(Tintwell::labOf<OKLab>(color)) {}

VoiceGlowColor OKLab::color() const
{
    return Tintwell::colourOf<VoiceGlowColor>(l, a, b, [](double x) {
        // NaN must not survive into a drawing colour.
        x = std::isnan(x) ? 0 : std::max(std::min(x, 1.0), 0.0);
        return Tintwell::srgbEncoded(x) * 255;
    });
}

OKLab OKLab::mixed(const OKLab& to, double t) const
{
    // `t` is not limited, so values outside 0...1 extrapolate past either colour.
    return OKLab(l + (to.l - l) * t, a + (to.a - a) * t, b + (to.b - b) * t);
}

} // namespace Glimmet
