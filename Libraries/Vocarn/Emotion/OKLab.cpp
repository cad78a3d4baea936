#include "Vocarn/Emotion/OKLab.h"

#include <algorithm>
#include <cmath>

namespace Vocarn {

namespace {

double decode(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double encode(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

} // namespace

OKLab::OKLab(const RGB& rgb)
{
    const double r = decode(rgb.r / 255.0);
    const double g = decode(rgb.g / 255.0);
    const double bl = decode(rgb.b / 255.0);
    const double lc = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * bl);
    const double mc = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * bl);
    const double sc = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * bl);
    l = 0.2104542553 * lc + 0.7936177850 * mc - 0.0040720468 * sc;
    a = 1.9779984951 * lc - 2.4285922050 * mc + 0.4505937099 * sc;
    b = 0.0259040371 * lc + 0.7827717662 * mc - 0.8086757660 * sc;
}

RGB OKLab::rgb() const
{
    const double lc = l + 0.3963377774 * a + 0.2158037573 * b;
    const double mc = l - 0.1055613458 * a - 0.0638541728 * b;
    const double sc = l - 0.0894841775 * a - 1.2914855480 * b;
    const double L = lc * lc * lc, M = mc * mc * mc, S = sc * sc * sc;
    const double r = 4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S;
    const double g = -1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S;
    const double bl = -0.0041960863 * L - 0.7034186147 * M + 1.7076147010 * S;
    auto channel = [](double c) { return encode(std::max(std::min(c, 1.0), 0.0)) * 255.0; };
    return {channel(r), channel(g), channel(bl)};
}

OKLab OKLab::mix(const OKLab& p, const OKLab& q, double s)
{
    return {p.l + s * (q.l - p.l), p.a + s * (q.a - p.a), p.b + s * (q.b - p.b)};
}

} // namespace Vocarn
