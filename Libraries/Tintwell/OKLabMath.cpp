/*
 * Converts colours between sRGB and OKLab without shared state; labFromSRGB decodes its channels
 * itself, but linearFromLab stops at linear light, so a round trip still needs srgbEncoded and a
 * scale by 255.
 */
#include "Tintwell/OKLabMath.h"

#include <cmath>

namespace Tintwell {

double srgbDecoded(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double srgbEncoded(double x)
{
    // Negative x takes the linear branch; pow would turn it into NaN.
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

Triple labFromSRGB(double r8, double g8, double b8)
{
    const double r = srgbDecoded(r8 / 255), g = srgbDecoded(g8 / 255), b = srgbDecoded(b8 / 255);
    // Each row of weights sums to 1, so greys give three equal roots: 255, 255, 255 becomes about
    // (1, 0, 0).
    const double lc = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double mc = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double sc = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * lc + 0.7936177850 * mc - 0.0040720468 * sc,
            1.9779984951 * lc - 2.4285922050 * mc + 0.4505937099 * sc,
            0.0259040371 * lc + 0.7827717662 * mc - 0.8086757660 * sc};
}

Triple linearFromLab(double l, double a, double b)
{
    const double lc = l + 0.3963377774 * a + 0.2158037573 * b;
    const double mc = l - 0.1055613458 * a - 0.0638541728 * b;
    const double sc = l - 0.0894841775 * a - 1.2914855480 * b;
    // Cubing undoes cbrt and keeps the sign.
    const double L = lc * lc * lc, M = mc * mc * mc, S = sc * sc * sc;
    return {4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S,
            -1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S,
            -0.0041960863 * L - 0.7034186147 * M + 1.7076147010 * S};
}

} // namespace Tintwell
