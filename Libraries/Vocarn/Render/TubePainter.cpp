/*
 * Paints polylines as a shaded tube whose near parts cut a gap through the parts behind them.
 * tubeRuns cuts the strokes into short overlapping runs and sorts them by depth; paintTube walks
 * them in that order on a separate layer, erasing a wide band, laying the colour and adding a
 * highlight before it moves to the next run. The order carries the effect, because a run can erase
 * just what was drawn before it. tubeColor turns a shade and an optional tint into a colour, and
 * tubeRunWidth scales a run by its depth.
 */
#include "Vocarn/Render/TubePainter.h"

#include "Vocarn/Engine/FrameMath.h"
#include "Vocarn/Render/PointBounds.h"
#include "Vocarn/Render/RasterLayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vocarn {

// Strokes with fewer than two points yield no run. The result is sorted by rising z, and the
// stable sort keeps stroke order among equal depths, so flat strokes without z paint in the order
// given.
std::vector<TubeRun> tubeRuns(const std::vector<Stroke>& strokes)
{
    std::vector<TubeRun> runs;
    for (int si = 0; si < static_cast<int>(strokes.size()); ++si) {
        const Stroke& stroke = strokes[static_cast<size_t>(si)];
        const int n = stroke.pointCount();
        if (n < 2)
            continue;
        // Counts segments, not points: a closed stroke has one more, from the last point back to
        // the first.
        const int m = stroke.closed ? n : n - 1;
        for (int s = 0; s < m; s += 6) {
            const int to = std::min(s + 6, m);
            // Starts one segment early so that neighbouring runs overlap. Ten points closed give
            // -1..6 and 5..10, open 0..6 and 5..9; callers must therefore wrap indices, as -1 and
            // n both occur on closed strokes.
            const int from = (stroke.closed || s > 1) ? s - 1 : 0;
            double z = 0;
            if (stroke.z && !stroke.z->empty()) {
                double sum = 0;
                int count = 0;
                // The mean leaves out the overlap point s - 1. Points beyond the end of a short z
                // list count as depth 0.
                for (int k = s; k <= to; ++k) {
                    const size_t index = static_cast<size_t>(k % n);
                    sum += index < stroke.z->size() ? (*stroke.z)[index] : 0.0;
                    ++count;
                }
                z = sum / count;
            }
            runs.push_back({si, from, to, z});
        }
    }
    std::stable_sort(runs.begin(), runs.end(), [](const TubeRun& a, const TubeRun& b) { return a.z < b.z; });
    return runs;
}

// Averages the three brightness settings, weighted by how near c lies to each reference colour. At
// a reference its weight is 1 and that setting dominates; a colour far from them all would divide
// by almost nothing, so it gets the neutral 1.
double emotionBrightness(const FrameTube& look, const RGB& c)
{
    auto closeness = [&](const RGB& ref) {
        const double dr = c.r - ref.r, dg = c.g - ref.g, db = c.b - ref.b;
        return std::exp(-(dr * dr + dg * dg + db * db) / 6000);
    };
    const double wp = closeness({92, 224, 150}), wn = closeness({255, 104, 104}), wc = closeness({104, 162, 255});
    const double total = wp + wn + wc;
    if (total > 1e-6)
        return (wp * look.positiveBrightness + wn * look.negativeBrightness + wc * look.calmBrightness) / total;
    return 1;
}

// t is the shade from 0 to 1. On dark it runs from grey 40.8 up to 255, on light the other way,
// from 178.5 down to 25.5. The tint is mixed in by share times glow amount, and saturation applies
// just to tinted tubes.
QColor tubeColor(double t, bool dark, const FrameTube& look, const std::optional<GlowTint>& glow, double share)
{
    const double grey = dark ? 255 * (0.16 + 0.84 * t) : 255 * (0.1 + 0.6 * (1 - t));
    RGB c(grey, grey, grey);
    if (glow) {
        const RGB& g = glow->color;
        const double o = look.colorBrightness * emotionBrightness(look, g);
        const double mix = share * glow->amount;
        RGB target;
        if (dark) {
            const double k = 0.3 + 0.9 * t;
            // The fourth power keeps this whitening to the brightest parts: it adds about 5.6 at t
            // = 0.5 but 90 at t = 1.
            const double lift = 90 * t * t * t * t;
            // Capping before the mix keeps an overbright tint from pulling the blend past 255.
            target = {std::min(g.r * k * o + lift, 255.0), std::min(g.g * k * o + lift, 255.0),
                      std::min(g.b * k * o + lift, 255.0)};
        } else {
            const double k = 0.45 + 0.55 * (1 - t);
            target = {std::min(g.r * k * o, 255.0), std::min(g.g * k * o, 255.0), std::min(g.b * k * o, 255.0)};
        }
        c = {grey + (target.r - grey) * mix, grey + (target.g - grey) * mix, grey + (target.b - grey) * mix};
        if (look.saturation != 1) {
            const double avg = (c.r + c.g + c.b) / 3;
            c = {avg + (c.r - avg) * look.saturation, avg + (c.g - avg) * look.saturation,
                 avg + (c.b - avg) * look.saturation};
        }
    }
    // Saturation above 1 can push a channel out of range, hence the clamp.
    return QColor::fromRgbF(static_cast<float>(clamp01(c.r / 255)), static_cast<float>(clamp01(c.g / 255)),
                            static_cast<float>(clamp01(c.b / 255)));
}

// With depth 0.5, z = 0 gives half of w and z = 1 all of it. A non-finite product becomes 0, which
// paintTube skips.
double tubeRunWidth(double w, const FrameTube& look, double z)
{
    const double v = w * ((1 - look.depth) + look.depth * z);
    return std::isfinite(v) ? std::max(v, 0.0) : 0.0;
}

void paintTube(QPainter& painter, const std::vector<Stroke>& strokes, const FrameTube& look, bool dark,
               const std::optional<GlowTint>& glow)
{
    const std::vector<TubeRun> runs = tubeRuns(strokes);
    if (runs.empty())
        return;

    std::optional<GlowTint> tint;
    double cx = 0, cy = 0;
    PointBounds pointBounds;
    double widest = 0;
    {
        double sx = 0, sy = 0;
        long long count = 0;
        for (const Stroke& s : strokes) {
            for (int j = 0; j < s.pointCount(); ++j) {
                const double x = s.pts[static_cast<size_t>(2 * j)], y = s.pts[static_cast<size_t>(2 * j + 1)];
                sx += x;
                sy += y;
                ++count;
                pointBounds.add(QPointF(x, y));
            }
            widest = std::max(widest, s.w);
        }
        // A glow this faint is dropped, leaving tint empty, so the tube is plain grey. The centre
        // is the mean of the points, the pivot for the colour gradient.
        if (glow && glow->amount > 0.005 && count > 0) {
            tint = glow;
            cx = sx / count;
            cy = sy / count;
        }
    }
    const double G = clamp01(look.gradient);
    const double angle = (look.gradientAngle + look.gradientSpin * look.t) * std::numbers::pi / 180;
    const double Z = (dark ? 0.6 : 0.45) * look.shine;
    auto shade = [&](const Stroke& s, int k) {
        const int n = s.pointCount();
        // The remainder of a negative number is negative in C++, so k = -1 needs the added n to
        // reach the last point.
        const size_t index = static_cast<size_t>(((k % n) + n) % n);
        const double a = index < s.a.size() ? s.a[index] : 0.0;
        // Contrast stretches around the middle: at contrast 2, 0.75 becomes 1 and 0.5 stays.
        return clamp01(look.contrast * (a - 0.5) + 0.5);
    };
    auto share = [&](double x, double y) {
        if (!tint)
            return 1.0;
        // A half sine around the centre, smoothed below, so the tint's share swings between 1 - G
        // on one side and 1 on the opposite one without a hard edge.
        const double I = clamp01((std::sin(angle + std::atan2(y - cy, x - cx)) + 1) / 2);
        return 1 - G * (1 - I * I * (3 - 2 * I));
    };

    // Erasing needs a transparent backdrop of its own.
    const double pad = 1.35 * widest * std::max({1.0, std::abs(1 - look.depth) + std::abs(look.depth)}) + 4;
    const QRectF bounds = pointBounds.rect();
    // The padding must hold the widest erasing band. For z between -1 and 1 the width factor is at
    // most |1 - depth| + |depth|, which is 2 at depth 1.5.
    RasterLayer layer(painter, bounds.adjusted(-pad, -pad, pad, pad), 1);
    if (layer.isEmpty())
        return;
    const SolidSource black{Premul{0, 0, 0, 1}};
    std::vector<QPointF> points, shifted;
    for (const TubeRun& run : runs) {
        const Stroke& stroke = strokes[static_cast<size_t>(run.s)];
        const int n = stroke.pointCount();
        auto point = [&](int k) {
            const size_t index = static_cast<size_t>(((k % n) + n) % n);
            return QPointF(stroke.pts[2 * index], stroke.pts[2 * index + 1]);
        };
        const double v = tubeRunWidth(stroke.w, look, run.z);
        if (!(v > 0))
            continue;
        points.clear();
        for (int k = run.from; k <= run.to; ++k)
            points.push_back(point(k));

        // Clears a band 0.175 v wider than the colour on both sides, which leaves the gap that
        // makes this run look as if it passes in front.
        layer.stroke(points, false, 1.35 * v, false, black, 1, Blend::destinationOut);
        // The colour keeps round ends: a flat end right on the erased edge would leave a faint seam
        // between runs, where the two edges' smoothing overlaps.

        const QPointF start = points.front(), end = points.back();
        const QColor c1 = tubeColor(shade(stroke, run.from), dark, look, tint, share(start.x(), start.y()));
        // Nearly coincident ends would make the squared length below vanish and its inverse blow
        // up, so such a run takes one flat colour.
        if (std::hypot(end.x() - start.x(), end.y() - start.y()) > 0.5) {
            const QColor c2 = tubeColor(shade(stroke, run.to), dark, look, tint, share(end.x(), end.y()));
            LinearSource gradient;
            // The gradient is given in the layer's coordinates, while stroke takes the points
            // unmapped.
            const QPointF a = layer.map(start), b = layer.map(end);
            gradient.x0 = static_cast<float>(a.x());
            gradient.y0 = static_cast<float>(a.y());
            gradient.dx = static_cast<float>(b.x() - a.x());
            gradient.dy = static_cast<float>(b.y() - a.y());
            gradient.inverseLength2 = 1 / (gradient.dx * gradient.dx + gradient.dy * gradient.dy);
            gradient.c0 = premul(c1);
            gradient.c1 = premul(c2);
            layer.stroke(points, false, v, true, gradient, 1, Blend::sourceOver);
        } else {
            layer.stroke(points, false, v, true, SolidSource{premul(c1)}, 1, Blend::sourceOver);
        }

        double sum = 0;
        for (int k = run.from; k <= run.to; ++k)
            sum += shade(stroke, k);
        const double ms = sum / (run.to - run.from + 1);
        // Squaring favours bright runs: with shine 1 on dark, a mean shade of 0.5 gives 0.15,
        // while 0.1 gives 0.006 and is skipped.
        const double alpha = clamp01(Z * ms * ms);
        if (alpha > 0.01) {
            shifted.clear();
            // Moves the highlight up and left in proportion to the width, as if lit from there.
            // Drawing it within the loop lets nearer runs erase it too.
            const QPointF offset(-0.17 * v, -0.19 * v);
            for (const QPointF& p : points)
                shifted.push_back(p + offset);
            layer.stroke(shifted, false, 0.32 * v, false, SolidSource{Premul{1, 1, 1, 1}}, alpha, Blend::sourceOver);
        }
    }
    layer.composite(painter, QPainter::CompositionMode_SourceOver);
}

} // namespace Vocarn
