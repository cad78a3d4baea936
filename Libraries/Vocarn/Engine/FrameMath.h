#pragma once

#include "Vocarn/Engine/OrbFrame.h"
#include "Vocarn/Engine/Vec3.h"

#include <cmath>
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

// A smooth moving deformation over unit directions whose mean over the sphere is zero. A plain value
// with its maths inline: the ring look reads it at every point of every frame.
struct SkinField {
    double s = 1, a = 0, b = 0, mean = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0;

    double operator()(double x, double y, double z) const
    {
        const double X = x * s, Y = y * s, Z = z * s;
        return a * (0.55 * std::sin(p1 + 2.1 * X + 1.3 * Y) + 0.45 * std::sin(1.7 * Z - 1.9 * Y + p2))
               + b * std::sin(4.3 * X - 3.1 * Z + p3) * std::sin(3.7 * Y + 2.9 * X + p4) - mean;
    }
};

SkinField skinField(double a, double b, double t, double radius);

// Drops nearly invisible dots, gives the rest a minimum radius and sorts them far to near.
OrbFrame finalizeFrame(std::vector<Dot> dots, std::vector<Stroke> strokes, double rMin);

} // namespace Vocarn
