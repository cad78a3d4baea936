#include "Glimmet/OKLab.h"

#include <algorithm>
#include <cmath>

namespace Glimmet {

namespace {
double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double encoded(double x)
{
    // NaN must not survive into a drawing colour.
    x = std::isnan(x) ? 0 : std::max(std::min(x, 1.0), 0.0);
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}
} // namespace

OKLab::OKLab(const VoiceGlowColor& color)
{
    const double r = linear(color.r / 255), g = linear(color.g / 255), bl = linear(color.b / 255);
    const double lc = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * bl);
    const double mc = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * bl);
    const double sc = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * bl);
    l = 0.2104542553 * lc + 0.7936177850 * mc - 0.0040720468 * sc;
    a = 1.9779984951 * lc - 2.4285922050 * mc + 0.4505937099 * sc;
    b = 0.0259040371 * lc + 0.7827717662 * mc - 0.8086757660 * sc;
}

VoiceGlowColor OKLab::color() const
{
    const double lp = l + 0.3963377774 * a + 0.2158037573 * b;
    const double mp = l - 0.1055613458 * a - 0.0638541728 * b;
    const double sp = l - 0.0894841775 * a - 1.2914855480 * b;
    const double L = lp * lp * lp, M = mp * mp * mp, S = sp * sp * sp;
    const double R = 4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S;
    const double G = -1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S;
    const double B = -0.0041960863 * L - 0.7034186147 * M + 1.7076147010 * S;
    return VoiceGlowColor(encoded(R) * 255, encoded(G) * 255, encoded(B) * 255);
}

OKLab OKLab::mixed(const OKLab& to, double t) const
{
    return OKLab(l + (to.l - l) * t, a + (to.a - a) * t, b + (to.b - b) * t);
}

} // namespace Glimmet
