#include "Glimmet/OKLab.h"

#include "Tintwell/OKLabMath.h"

#include <algorithm>
#include <cmath>

namespace Glimmet {

namespace {
double encoded(double x)
{
    // NaN must not survive into a drawing colour.
    x = std::isnan(x) ? 0 : std::max(std::min(x, 1.0), 0.0);
    return Tintwell::srgbEncoded(x);
}
} // namespace

OKLab::OKLab(const VoiceGlowColor& color)
{
    const Tintwell::Triple lab = Tintwell::labFromSRGB(color.r, color.g, color.b);
    l = lab.x;
    a = lab.y;
    b = lab.z;
}

VoiceGlowColor OKLab::color() const
{
    const Tintwell::Triple linear = Tintwell::linearFromLab(l, a, b);
    return VoiceGlowColor(encoded(linear.x) * 255, encoded(linear.y) * 255, encoded(linear.z) * 255);
}

OKLab OKLab::mixed(const OKLab& to, double t) const
{
    return OKLab(l + (to.l - l) * t, a + (to.a - a) * t, b + (to.b - b) * t);
}

} // namespace Glimmet
