#pragma once

#include "Vocarn/Emotion/RGB.h"

namespace Vocarn {

// A colour in the OKLab space, where straight mixes look even to the eye.
struct OKLab {
    double l = 0;
    double a = 0;
    double b = 0;

    OKLab() = default;
    OKLab(double lightness, double greenRed, double blueYellow) : l(lightness), a(greenRed), b(blueYellow) {}
    explicit OKLab(const RGB& rgb);

    // Back to sRGB 0...255; colours outside the gamut are clipped per channel.
    RGB rgb() const;

    static OKLab mix(const OKLab& p, const OKLab& q, double s);
};

} // namespace Vocarn
