#pragma once

// The sRGB transfer and the OKLab matrices. Nothing here clamps or filters NaN: each caller keeps
// its own rule for colours outside the gamut.
namespace Tintwell {

struct Triple {
    double x = 0;
    double y = 0;
    double z = 0;
};

// Encoded sRGB channel 0...1 to linear light.
double srgbDecoded(double c);
// Linear light 0...1 to an encoded sRGB channel.
double srgbEncoded(double x);

// sRGB channels on the 0...255 scale to OKLab (l, a, b).
Triple labFromSRGB(double r, double g, double b);
// OKLab to linear-light sRGB channels, unclamped.
Triple linearFromLab(double l, double a, double b);

} // namespace Tintwell
