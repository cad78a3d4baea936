/*
 * Builds one frame of the mono look: a few closed rings bent in 3-D, projected with perspective
 * and shaded as threads under a fixed light. Values shared by all rings come first, split into
 * idle terms that fade out as the voice rises and voiced terms that grow with it. Each ring then
 * fills Q with its 3-D points, and a second loop projects and shades them. The strokes go straight
 * into the frame, together with tube settings read from the options.
 */
#include "Cirvane/AuraMono.h"

#include "Vocarn/Engine/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Cirvane {

using namespace Vocarn;

OrbFrame auraMonoFrame(double size, double t, const VoiceInput& input, const Options& opts)
{
    const double half = size / 2;
    const int ringCount = static_cast<int>(std::max(roundHalfAway(v(opts, "rings", 2)), 1.0));
    const int n = static_cast<int>(std::max(roundHalfAway(v(opts, "segs", 180)), 48.0));
    const double radius = v(opts, "radius", 0.44);
    const double zoom = v(opts, "zoom", 0.08);
    const double deform = v(opts, "deform", 1.85);
    const double lineW = v(opts, "lineW", 1.7);
    const double tilt = v(opts, "tilt", 0.22);
    const double open = v(opts, "open", 0.75);
    const double restBend = std::clamp(v(opts, "restBend", 0.12), 0.0, 1.0);
    const double twist = v(opts, "twist", 1.69);
    const double wobble = v(opts, "wobble", 0.31);
    const double pace = v(opts, "pace", 2.1);
    const double persp = v(opts, "persp", 0.02);
    const double idleSway = v(opts, "idleSway", 0.18);
    const double idleDeform = v(opts, "idleDeform", 0.05);
    const double idleDrift = v(opts, "idleDrift", 0.03);
    const double ringGap = v(opts, "ringGap", 0.035);

    // A power below one makes the line grow slower than the figure: at 800 it is about 2.3 times
    // as wide as at 200, not 4 times.
    const double w = std::max(lineW * std::pow(size / 200, 0.6), 0.5);
    const double R = (1 - 0.06 * input.processing) * half * radius * (1 + input.soft * zoom);
    const double q = clamp01((input.soft - 0.1) / 0.4);
    const double I = 1 - q * q * (3 - 2 * q);
    // Bend starts at restBend and reaches 1 with the voice. With the defaults, soft 0.3 gives 0.12
    // + 0.88 × 0.555, about 0.61, and from about 0.54 it stays at 1.
    const double B = restBend + (1 - restBend) * clamp01(input.soft * deform);
    const double F = input.drive * pace;
    const double P = 0.23 * F;
    const double baseTilt = tilt + input.soft * open;
    const double sway = I * idleSway;
    const double a4 = I * idleDeform;
    const double a5 = 0.6 * a4;
    const double cx = half + std::sin(0.9 * t + 0.6) * I * idleDrift * R;
    const double cy = half + std::sin(0.7 * t + 2.1) * I * idleDrift * R;
    // Distance from the eye to the centre in ring radii. The floor on persp holds it to 50 at most
    // and avoids a division by zero.
    const double a0 = 1 / std::max(persp, 0.02);
    const double bq = 0.04 * deform * input.softBands.y;

    std::vector<Stroke> strokes;
    strokes.reserve(static_cast<size_t>(ringCount));
    std::vector<Vec3> Q(static_cast<size_t>(n));
    for (int k = 0; k < ringCount; ++k) {
        // Shifts the phases of each ring so that they do not move in step; ring 0 has no shift.
        const double Uk = 2.399 * k;
        const double alpha = sway * std::sin(1.3 * t + 1.3 * Uk) + baseTilt * (1 + 0.25 * std::sin(0.17 * F + Uk));
        // Even and odd rings turn opposite ways with drive, from headings spread evenly around the
        // circle: two rings start half a turn apart.
        const double beta = input.spin + (k % 2 == 0 ? P : -P) + TAU * k / ringCount + 0.4 * std::sin(0.11 * F + Uk);
        const double m = 1 - ringGap * k;
        const double A1 = 0.07 * B * wobble * std::sin(0.4 + 0.33 * F + Uk), p1 = 0.41 * F + Uk;
        const double A2 = 0.04 * B * wobble * std::sin(1 + 0.27 * F + Uk), p2 = 0.8 - 0.35 * F + Uk;
        const double A3 = bq, p3 = 0.5 * F + Uk;
        const double A4 = a4 * std::sin(1.1 * t + 0.7 + Uk), p4 = 0.7 * t + Uk;
        const double A5 = a5 * std::sin(1.5 * t + 1.9 + Uk), p5 = Uk - 0.5 * t;
        const double H1 = 0.2 * B * twist * std::sin(1.3 + 0.29 * F + Uk), q1 = 0.37 * F + Uk;
        const double H2 = 0.07 * B * twist * std::sin(0.4 + 0.23 * F + Uk), q2 = 2.1 - 0.31 * F + Uk;

        const double sa = std::sin(alpha), ca = std::cos(alpha), sb = std::sin(beta), cb = std::cos(beta);
        const Vec3 Nr{sa * cb, sa * sb, ca};
        double nr = std::hypot(sa * cb, ca);
        if (nr == 0)
            nr = 1;
        // Ur lies in the ring's plane with no y part, and Vr is the cross product of the normal
        // and Ur, which completes the basis.
        const Vec3 Ur{ca / nr, 0, -sa * cb / nr};
        const Vec3 Vr{Nr.y * Ur.z - Nr.z * Ur.y, Nr.z * Ur.x - Nr.x * Ur.z, Nr.x * Ur.y - Nr.y * Ur.x};

        for (int i = 0; i < n; ++i) {
            const double theta = TAU * i / n;
            // The waves use whole multiples of theta, so the last point meets the first without a
            // step. Terms without theta alone would break no seam, but a fractional multiple
            // would.
            const double rho = m * (1 + A1 * std::cos(p1 + 2 * theta) + A2 * std::cos(p2 + 3 * theta)
                                    + A3 * std::cos(p3 + 4 * theta) + A4 * std::cos(p4 + 2 * theta)
                                    + A5 * std::cos(p5 + 3 * theta));
            // Height is measured along the ring's normal and lifts points out of its plane, which
            // folds the ring.
            const double hgt = m * (H1 * std::sin(q1 + 2 * theta) + H2 * std::sin(q2 + 3 * theta));
            const double c = std::cos(theta), s = std::sin(theta);
            Q[static_cast<size_t>(i)] = {Nr.x * hgt + (Ur.x * c + Vr.x * s) * rho, Nr.y * hgt + (Ur.y * c + Vr.y * s) * rho,
                                         Nr.z * hgt + (Ur.z * c + Vr.z * s) * rho};
        }

        Stroke stroke;
        stroke.pts.reserve(static_cast<size_t>(2 * n));
        stroke.a.reserve(static_cast<size_t>(n));
        std::vector<double> depth;
        depth.reserve(static_cast<size_t>(n));
        // This needs a loop of its own, because shading reads the neighbours on both sides, and
        // those must already be in Q.
        for (int i = 0; i < n; ++i) {
            const Vec3& p = Q[static_cast<size_t>(i)];
            // Points at or behind the eye would flip through infinity; keep them just in front of it.
            const double s = a0 / std::max(a0 - p.z, 0.05 * a0);
            stroke.pts.push_back(cx + s * R * p.x);
            stroke.pts.push_back(cy - s * R * p.y);
            // Bent points can pass a depth of 1, so z is clamped before it feeds the shade and the
            // stored depth of -1..1.
            const double dz = clamp01((p.z + 1) / 2);
            const Vec3& next = Q[static_cast<size_t>((i + 1) % n)];
            // Adding n keeps the index from going negative at point 0, where the previous point is
            // the last one.
            const Vec3& prev = Q[static_cast<size_t>((i - 1 + n) % n)];
            const Vec3 D{next.x - prev.x, next.y - prev.y, next.z - prev.z};
            const double len = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
            // Cosine of the angle between the thread's direction and the light. Dividing by LN
            // makes the light a unit vector, and the floor on len covers neighbours that coincide.
            const double cl = (-0.45 * D.x + 0.55 * D.y + 0.7 * D.z) / (std::max(len, 1e-9) * LN);
            // A thread is brightest where it crosses the light at a right angle. With soft 0, the
            // nearest such point gets 0.12 + 0.28 + 0.6 = 1, and the farthest point lying along
            // the light gets 0.12. The inner maximum stops rounding from putting a negative number
            // under the root.
            const double shade = clamp01(0.08 * input.soft + 0.28 * dz + 0.6 * std::sqrt(std::max(1 - cl * cl, 0.0)) * (0.45 * dz + 0.55) + 0.12);
            stroke.a.push_back(shade);
            depth.push_back(2 * dz - 1);
        }
        stroke.white = 0;
        stroke.w = w;
        stroke.closed = true;
        stroke.z = std::move(depth);
        strokes.push_back(std::move(stroke));
    }

    OrbFrame frame;
    frame.strokes = std::move(strokes);
    FrameTube tube;
    tube.shine = v(opts, "shine", 1);
    tube.contrast = v(opts, "contrast", 0);
    tube.depth = v(opts, "depthWidth", 0);
    tube.saturation = v(opts, "colorSaturation", 2);
    tube.gradient = v(opts, "colorGradient", 0.69);
    tube.gradientAngle = v(opts, "gradientAngle", 0);
    tube.gradientSpin = v(opts, "gradientSpin", 0);
    tube.colorBrightness = v(opts, "colorBrightness", 0.9);
    tube.positiveBrightness = v(opts, "positiveBrightness", 0.93);
    tube.negativeBrightness = v(opts, "negativeBrightness", 1);
    tube.calmBrightness = v(opts, "calmBrightness", 1);
    tube.t = t;
    frame.tube = tube;
    return frame;
}

} // namespace Cirvane
