#pragma once

#include "Vocarn/Engine/OrbFrame.h"
#include "Vocarn/Engine/Vec3.h"

#include <cstddef>
#include <numbers>
#include <vector>

namespace Vocarn {

inline constexpr double TAU = 2 * std::numbers::pi;

double clamp01(double x);
double lerp(double a, double b, double t);
double smoothstep(double e0, double e1, double x);
double frac(double x);
double sinc(double x);
double radiusScale(double size, double power);
double hashD(double a, double b);
double hash3(double a, double b, double c);
double vnoise3(double x, double y, double z);
// Round to nearest, halves away from zero.
double roundHalfAway(double x);

// The i-th of n points on a Fibonacci sphere.
Vec3 fibDir(int i, int n);

// Yaw and tilt projection onto the canvas: returns (X, Y, depth).
struct Projector {
    double st = 0;
    double ct = 1;
    double sy = 0;
    double cyw = 1;
    double cx = 0;
    double cy = 0;
    double scale = 1;

    Projector(double yaw, double tilt, double cx, double cy, double scale);
    Vec3 operator()(double x, double y, double z) const;
};

// A smooth moving deformation over unit directions whose mean over the sphere is zero. A plain value:
// the ring look reads it at every point of every frame.
struct SkinField {
    double s = 1, a = 0, b = 0, mean = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0;

    double operator()(double x, double y, double z) const;
    // out[i] = (*this)(x[i], y[i], z[i]) for n points, bit for bit, with the sines taken in pairs.
    void evaluate(const double* x, const double* y, const double* z, double* out, std::size_t n) const;
};

SkinField skinField(double a, double b, double t, double radius);

// Drops nearly invisible dots, gives the rest a minimum radius and sorts them far to near.
OrbFrame finalizeFrame(std::vector<Dot> dots, std::vector<Stroke> strokes, double rMin);

} // namespace Vocarn
