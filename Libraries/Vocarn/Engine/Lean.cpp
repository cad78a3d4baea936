/*
 * Shifts a frame's points toward the voice and, if a wall is in the way, turns the blocked part of
 * the shift into a squeeze. leanFrame first measures how much of the shift fits, then derives the
 * press and bounce from the shortfall, and only then moves dots and strokes. That order matters,
 * since the measuring needs the untouched positions. The moved points yield the contact span, and
 * the light follows last through the same transform.
 */
#include "Vocarn/Engine/Lean.h"

#include "Vocarn/Engine/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vocarn {

double leanReach(const LeanAmounts& amounts, double size)
{
    const double m = std::abs(amounts.move) + std::abs(amounts.pull) + 2 * std::abs(amounts.deform);
    if (m == 0)
        return 0;
    // Size 200 with move 0.5 alone gives 36 + 2 = 38 points.
    return std::ceil(size * 0.36 * m) + 2;
}

void leanFrame(OrbFrame& frame, double pan, double size, const LeanAmounts& amounts, const LeanBounds& bounds,
               double bounce)
{
    const double half = size / 2;
    const double C = 0.36 * size;
    const double sign = pan < 0 ? -1.0 : 1.0;
    if (std::abs(pan) < 0.002 || (amounts.move == 0 && amounts.pull == 0 && amounts.deform == 0))
        return;
    // A canvas without size has nothing to lean, and every scaled position would divide by zero.
    if (!(C > 0) || !std::isfinite(pan))
        return;

    const double lensAmt = std::clamp(amounts.lens, 0.0, 2.0);
    const double e = sign > 0 ? bounds.right : bounds.left;
    const bool walled = std::isfinite(e);
    const double bulge = walled ? std::min(0.3 * C * lensAmt * std::max(amounts.stretch, 0.0), 0.405 * C) : 0.0;
    // The left wall lies at -bounds.left and the right one at size + bounds.right, both in canvas
    // coordinates.
    const double wall = walled ? (sign > 0 ? size + e : -e) : std::numeric_limits<double>::infinity();

    const double absPan = std::abs(pan);
    auto profile = [&](double x, double y) {
        const double u = sign * (x - half) / C;
        const double vv = (y - half) / C;
        // g rises from 0 on the far side to 1 on the leading side, so pull stretches the shape; at
        // the centre g is 0.5 and pull counts a quarter.
        const double g = clamp01((u + 1) / 2);
        const double f = std::max(u, 0.0);
        return std::pair{g, amounts.move + amounts.pull * g * g + amounts.deform * f * f * std::exp(-1.5 * vv * vv)};
    };

    double L = 1;
    double t = 1;
    for (const Dot& d : frame.dots)
        t = std::max(t, d.r);
    if (walled) {
        auto limit = [&](double x, double y, double r) {
            const double shift = absPan * C * profile(x, y).second;
            // The tightest point sets one factor for the whole frame, which keeps the shape
            // together: 30 points of room for a shift of 40 gives L = 0.75. The floor of 0 stops a
            // point already past the wall from reversing the lean.
            if (shift > 1e-9)
                L = std::min(L, std::max((sign * (wall - x) - r - bulge) / shift, 0.0));
        };
        for (const Dot& d : frame.dots)
            limit(d.x, d.y, d.r);
        for (const Stroke& s : frame.strokes)
            for (size_t i = 0; i + 1 < s.pts.size(); i += 2)
                limit(s.pts[i], s.pts[i + 1], 1);
    }

    double p = 0, s = 0, rebound = 0;
    bool touched = false;
    if (walled && L < 1) {
        // L = 0.825 gives a press of 0.5, and 0.65 or less gives the full press. A positive bounce
        // deepens the squeeze, while a negative one moves the frame back off the wall.
        p = std::min((1 - L) / 0.35, 1.0);
        const double eb = bounce * amounts.bounce;
        s = eb >= 0 ? std::min(p + eb, 1.4) : p;
        rebound = 0.12 * C * std::max(-eb, 0.0);
        touched = true;
    }

    // Without a wall these lines are infinite, but s is then 0, so D is 0 and the squeeze branch
    // is skipped.
    const double contactX = wall - sign * t;
    const double contactLine = contactX - sign * bulge;
    const double D = 0.55 * C * s * amounts.squash;
    const double P = contactLine - sign * D;
    const double N = 0.15 * amounts.deform * absPan * L;
    const double k = 0.18 * s * amounts.squash;
    const double edgeBand = std::max(D, 0.27 * C);
    double y0 = std::numeric_limits<double>::infinity();
    double y1max = -std::numeric_limits<double>::infinity();

    auto transform = [&](double& x, double& y, bool edgeTest) {
        const auto [g, amount] = profile(x, y);
        const double x1 = x + L * pan * C * amount;
        const double x2 = x1 + sign * (0.5 * D - rebound);
        const double yy1 = half + (y - half) * (1 - N * g);
        double x3 = x2, y2 = yy1;
        const double o = sign * (x2 - P);
        if (D > 0 && o > 0) {
            const double q = o / D;
            // Compresses any overshoot into less than D, so points approach the contact line
            // without crossing it: D = 10 and an overshoot of 10 gives about 7.1. The next lines
            // spread y by the same progress, so the shape widens as it flattens.
            const double c = D * q / std::sqrt(1 + q * q);
            x3 = P + sign * c;
            y2 = half + (yy1 - half) * (1 + k * c / D);
        }
        x = x3;
        y = y2;
        if (edgeTest && sign * (contactLine - x3) < edgeBand) {
            y0 = std::min(y0, y2);
            y1max = std::max(y1max, y2);
        }
    };

    for (Dot& d : frame.dots)
        transform(d.x, d.y, true);
    for (Stroke& st : frame.strokes)
        for (size_t i = 0; i + 1 < st.pts.size(); i += 2)
            transform(st.pts[i], st.pts[i + 1], true);

    // A span needs moved points at two different heights near the wall; otherwise no contact is
    // recorded.
    if (touched && y0 < y1max) {
        OrbContact contact;
        contact.side = sign;
        contact.x = contactX;
        contact.y0 = y0;
        contact.y1 = y1max;
        contact.depth = D;
        contact.press = p;
        const double F = lensAmt * s;
        if (F > 0.02) {
            const double E = std::min(s, 1.0);
            contact.lens = OrbLens{0.9 * C,
                                   bulge * E,
                                   0.22 * F * std::max(amounts.stretch, 0.0),
                                   0.1 * 0.9 * C * F * std::max(amounts.split, 0.0),
                                   0.075 * 0.9 * C * F * std::max(amounts.blur, 0.0),
                                   half};
        }
        frame.contact = contact;
    }

    // The light passes false so that its positions stay out of the contact span.
    if (frame.light) {
        transform(frame.light->cx, frame.light->cy, false);
        for (FrameLight::Glint& glint : frame.light->glints)
            transform(glint.x, glint.y, false);
    }
}

} // namespace Vocarn
