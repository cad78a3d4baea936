#include "Vocarn/Emotion/OKLab.h"

#include "Tintwell/OKLabMath.h"

#include <algorithm>

namespace Vocarn {

OKLab::OKLab(const RGB& rgb) : OKLab(Tintwell::labOf<OKLab>(rgb)) {}

RGB OKLab::rgb() const
{
    // Clipped per channel; a NaN passes through as it is.
    return Tintwell::colourOf<RGB>(
        l, a, b, [](double c) { return Tintwell::srgbEncoded(std::max(std::min(c, 1.0), 0.0)) * 255.0; });
}

OKLab OKLab::mix(const OKLab& p, const OKLab& q, double s)
{
    return {p.l + s * (q.l - p.l), p.a + s * (q.a - p.a), p.b + s * (q.b - p.b)};
}

} // namespace Vocarn
