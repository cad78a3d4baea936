/*
 * Holds the stateless maths that frame functions build on: easing, repeatable noise, sphere
 * points, projection, the skin deformation and the last clean-up of a frame. skinField works out
 * the phases and the mean once for a given time and radius, and the resulting SkinField is then
 * evaluated at many points. finalizeFrame comes last, because it filters and orders the finished
 * dots by depth.
 */
#include "Vocarn/Engine/FrameMath.h"

#include "Vocarn/Engine/Sines.h"

#include <algorithm>
#include <cmath>

namespace Vocarn {

double clamp01(double x)
{
    // NaN fails both comparisons and comes back unchanged.
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

double smoothstep(double e0, double e1, double x)
{
    // Equal edges make a hard step rather than 0/0.
    if (e1 == e0)
        return x < e0 ? 0.0 : 1.0;
    const double u = clamp01((x - e0) / (e1 - e0));
    return u * u * (3 - 2 * u);
}

double frac(double x)
{
    return x - std::floor(x);
}

double sinc(double x)
{
    // Inputs below the threshold, negative ones included, give 1, so callers pass lengths that are
    // not negative.
    return x < 1e-6 ? 1.0 : std::sin(x) / x;
}

double radiusScale(double size, double power)
{
    return std::pow(size / 200.0, power);
}

double hashD(double a, double b)
{
    return frac(std::sin(12.9898 * a + 78.233 * b) * 43758.5453);
}

double hash3(double a, double b, double c)
{
    return frac(std::sin(127.1 * a + 311.7 * b + 74.7 * c) * 43758.5453);
}

double vnoise3(double x, double y, double z)
{
    const double ix = std::floor(x), iy = std::floor(y), iz = std::floor(z);
    const double fx = x - ix, fy = y - iy, fz = z - iz;
    // The eased weights have zero slope at the lattice points, so neighbouring cells join without
    // a visible crease.
    const double wx = fx * fx * (3 - 2 * fx), wy = fy * fy * (3 - 2 * fy), wz = fz * fz * (3 - 2 * fz);
    auto c = [&](int dx, int dy, int dz) { return hash3(ix + dx, iy + dy, iz + dz); };
    return lerp(lerp(lerp(c(0, 0, 0), c(1, 0, 0), wx), lerp(c(0, 1, 0), c(1, 1, 0), wx), wy),
                lerp(lerp(c(0, 0, 1), c(1, 0, 1), wx), lerp(c(0, 1, 1), c(1, 1, 1), wx), wy), wz);
}

double roundHalfAway(double x)
{
    return std::round(x);
}

Vec3 fibDir(int i, int n)
{
    const double theta = i * 2.399963229728653;
    // The half step keeps points off the poles: n = 4 gives y = 0.75, 0.25, -0.25, -0.75.
    const double y = 1 - 2 * (i + 0.5) / n;
    const double r = std::sqrt(std::max(0.0, 1 - y * y));
    return {std::cos(theta) * r, y, std::sin(theta) * r};
}

Projector::Projector(double yaw, double tilt, double centreX, double centreY, double s)
    : st(std::sin(tilt)), ct(std::cos(tilt)), sy(std::sin(yaw)), cyw(std::cos(yaw)), cx(centreX), cy(centreY), scale(s)
{
}

Vec3 Projector::operator()(double x, double y, double z) const
{
    // Yaw turns about the vertical axis first, then tilt. Canvas y is subtracted because it grows
    // downward, and the returned depth stays unscaled.
    const double zr = z * cyw - x * sy;
    return {cx + (x * cyw + z * sy) * scale, cy - (y * ct - zr * st) * scale, y * st + zr * ct};
}

SkinField skinField(double a, double b, double t, double radius)
{
    // A sine wave averaged over a sphere shrinks by sinc of its wave vector's length. These
    // lengths belong to the waves in evaluate, so changing a coefficient there means changing them
    // here too, or the mean is no longer zero.
    static const double kLobe1 = std::hypot(2.1, 1.3);
    static const double kLobe2 = std::hypot(1.9, 1.7);
    // The product of the two fine sines equals half the difference of two cosines, whose wave
    // vectors are the difference and the sum of the originals: (1.4, -3.7, -3.1) has length 5.026.
    static constexpr double kFineDiff = 5.025932749251625;
    static constexpr double kFineSum = 8.668333173107733;
    const double s = 1 / std::max(radius, 0.05);
    const double mean = a * (0.55 * std::sin(0.9 * t) * sinc(kLobe1 * s) + 0.45 * std::sin(1.3 - 0.7 * t) * sinc(kLobe2 * s))
                        + 0.5 * b * (std::cos(3.7 * t) * sinc(kFineDiff * s) - std::cos(0.5 * t) * sinc(kFineSum * s));
    const double p1 = 0.9 * t, p2 = 1.3 - 0.7 * t, p3 = 2.1 * t, p4 = -1.6 * t;
    return {s, a, b, mean, p1, p2, p3, p4};
}

double SkinField::operator()(double x, double y, double z) const
{
    double out;
    evaluate(&x, &y, &z, &out, 1);
    return out;
}

void SkinField::evaluate(const double* x, const double* y, const double* z, double* out, std::size_t n) const
{
    // Reused between calls to avoid allocating, and kept per thread so that parallel calls cannot
    // overwrite each other.
    thread_local std::vector<double> arguments, values;
    arguments.resize(4 * n);
    values.resize(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double X = x[i] * s, Y = y[i] * s, Z = z[i] * s;
        double* argument = arguments.data() + 4 * i;
        argument[0] = p1 + 2.1 * X + 1.3 * Y;
        argument[1] = 1.7 * Z - 1.9 * Y + p2;
        argument[2] = 4.3 * X - 3.1 * Z + p3;
        argument[3] = 3.7 * Y + 2.9 * X + p4;
    }
    sines(arguments.data(), values.data(), 4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double* v = values.data() + 4 * i;
        out[i] = a * (0.55 * v[0] + 0.45 * v[1]) + b * v[2] * v[3] - mean;
    }
}

OrbFrame finalizeFrame(std::vector<Dot> dots, std::vector<Stroke> strokes, double rMin)
{
    std::vector<Dot> kept;
    kept.reserve(dots.size());
    for (const Dot& d : dots) {
        if (d.a >= 0.02) {
            kept.push_back(d);
            kept.back().r = std::max(d.r, rMin);
        }
    }
    // Stable, so dots at equal depth keep their incoming order and do not swap from frame to
    // frame.
    std::stable_sort(kept.begin(), kept.end(), [](const Dot& l, const Dot& r) { return l.z < r.z; });
    OrbFrame frame;
    frame.dots = std::move(kept);
    frame.strokes = std::move(strokes);
    return frame;
}

} // namespace Vocarn
