#include "Vocarn/Emotion/OKLab.h"

#include "Tintwell/OKLabMath.h"

#include <algorithm>

namespace Vocarn {

OKLab::OKLab(const RGB& rgb)
{
    const Tintwell::Triple lab = Tintwell::labFromSRGB(rgb.r, rgb.g, rgb.b);
    l = lab.x;
    a = lab.y;
    b = lab.z;
}

RGB OKLab::rgb() const
{
    const Tintwell::Triple linear = Tintwell::linearFromLab(l, a, b);
    // Clipped per channel; a NaN passes through as it is.
    auto channel = [](double c) { return Tintwell::srgbEncoded(std::max(std::min(c, 1.0), 0.0)) * 255.0; };
    return {channel(linear.x), channel(linear.y), channel(linear.z)};
}

OKLab OKLab::mix(const OKLab& p, const OKLab& q, double s)
{
    return {p.l + s * (q.l - p.l), p.a + s * (q.a - p.a), p.b + s * (q.b - p.b)};
}

} // namespace Vocarn
