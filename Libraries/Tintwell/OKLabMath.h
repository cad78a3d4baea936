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

// A library's OKLab value (built from l, a, b) of its colour (fields r, g, b on the 0...255 scale).
template <typename Lab, typename Colour> Lab labOf(const Colour& colour)
{
    const Triple lab = labFromSRGB(colour.r, colour.g, colour.b);
    return Lab(lab.x, lab.y, lab.z);
}

// A library's colour of an OKLab value; `channel` takes each linear channel to 0...255 by the
// library's own rule for colours outside the gamut.
template <typename Colour, typename Channel> Colour colourOf(double l, double a, double b, Channel channel)
{
    const Triple linear = linearFromLab(l, a, b);
    return Colour(channel(linear.x), channel(linear.y), channel(linear.z));
}

} // namespace Tintwell
