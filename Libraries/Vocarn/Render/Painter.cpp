/*
 * Draws one frame by the first kind that fits: a light goes before a tube, and a frame with
 * neither is drawn as strokes with dots on top. Strokes and dots are rounded to integer ink keys,
 * so that pieces of equal opacity, whiteness, width and ramp colour share one batch. Strokes are
 * rasterized in a RasterLayer that is laid on the painter once, while dots go straight through
 * QPainter. Batches are painted in the order their keys first appeared, which can differ from the
 * order of the input.
 */
#include "Vocarn/Render/Painter.h"

#include "Vocarn/Engine/FrameMath.h"
#include "Vocarn/Render/ColorRamp.h"
#include "Vocarn/Render/InkKey.h"
#include "Vocarn/Render/PointBounds.h"
#include "Vocarn/Render/LightPainter.h"
#include "Vocarn/Render/RasterLayer.h"
#include "Vocarn/Render/TubePainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Vocarn {

namespace {

int roundInt(double x)
{
    return static_cast<int>(std::round(x));
}

QColor batchColor(double f, bool dark, const std::optional<ColorRamp>& ramp, int ci)
{
    const double grey = dark ? 255 * (1 - f) : 255 * f;
    double r = grey, g = grey, b = grey;
    if (ramp) {
        const double m = ramp->mix[static_cast<size_t>(std::clamp(ci, 0, 31))];
        if (m > 0) {
            RGB accent = ramp->rgb;
            if (dark)
                accent = {accent.r * (1 - f), accent.g * (1 - f), accent.b * (1 - f)};
            else
                accent = {accent.r + (255 - accent.r) * f, accent.g + (255 - accent.g) * f,
                          accent.b + (255 - accent.b) * f};
            r = grey + m * (accent.r - grey);
            g = grey + m * (accent.g - grey);
            b = grey + m * (accent.b - grey);
        }
    }
    return QColor::fromRgbF(static_cast<float>(clamp01(r / 255)), static_cast<float>(clamp01(g / 255)),
                            static_cast<float>(clamp01(b / 255)));
}

// Paths in the order their keys were first used.
template <class Path>
class Batches {
public:
    // The reference holds until the next call with a new key, which may move the vector's items.
    // The index keeps positions, not pointers, for the same reason.
    Path& path(const InkKey& key)
    {
        auto [it, added] = m_index.try_emplace(key, m_items.size());
        if (added)
            m_items.push_back({key, Path()});
        return m_items[it->second].second;
    }
    const std::vector<std::pair<InkKey, Path>>& items() const { return m_items; }

private:
    std::unordered_map<InkKey, size_t, InkKeyHash> m_index;
    std::vector<std::pair<InkKey, Path>> m_items;
};

using Pieces = std::vector<std::vector<QPointF>>;

void paintStrokes(QPainter& painter, const std::vector<Stroke>& strokes, bool dark, const std::optional<ColorRamp>& ramp)
{
    Batches<Pieces> batches;
    PointBounds pointBounds;
    double widest = 0;
    for (const Stroke& s : strokes) {
        const int n = s.pointCount();
        if (n < 2)
            continue;
        // Whiteness and width are kept in twentieths: a width of 1.53 becomes 31 and is drawn as
        // 1.55.
        const int wb = roundInt(s.white * 20);
        const int wd = roundInt(s.w * 20);
        auto px = [&](int j) { return QPointF(s.pts[static_cast<size_t>(2 * j)], s.pts[static_cast<size_t>(2 * j + 1)]); };
        // Points beyond the end of the alpha list count as clear.
        auto alpha = [&](int j) { return j < static_cast<int>(s.a.size()) ? s.a[static_cast<size_t>(j)] : 0.0; };
        InkKey previous;
        bool continues = false;
        const int segments = s.closed ? n : n - 1;
        for (int seg = 0; seg < segments; ++seg) {
            const int j0 = seg, j1 = (seg + 1) % n;
            // A segment takes the mean alpha of its ends in 24 steps: 0.5 and 0.6 give 13. A mean
            // below 1/48 rounds to 0 and breaks the line there.
            const int q = roundInt(clamp01((alpha(j0) + alpha(j1)) / 2) * 24);
            if (q == 0) {
                continues = false;
                continue;
            }
            const QPointF a = px(j0), b = px(j1);
            const int ci = ramp ? ramp->colorIndex((a.x() + b.x()) / 2, (a.y() + b.y()) / 2) : 0;
            const InkKey key{q, wb, wd, ci};
            Pieces& pieces = batches.path(key);
            // A change of key starts a new piece at the shared point, so that neighbouring pieces
            // still meet.
            if (!(continues && previous == key))
                pieces.push_back({a});
            pieces.back().push_back(b);
            previous = key;
            continues = true;
            pointBounds.add(a);
            pointBounds.add(b);
            widest = std::max(widest, wd / 20.0);
        }
    }
    if (batches.items().empty())
        return;
    const QRectF bounds = pointBounds.rect();
    // The margin is the full widest width plus 2, which leaves room for half a stroke and its soft
    // edge.
    RasterLayer layer(painter, bounds.adjusted(-widest - 2, -widest - 2, widest + 2, widest + 2), 1);
    for (const auto& [key, pieces] : batches.items()) {
        // A zero width is no line at all.
        if (key.width <= 0)
            continue;
        const SolidSource colour{premul(batchColor(clamp01(key.white / 20.0), dark, ramp, key.ci))};
        layer.strokePieces(pieces, key.width / 20.0, colour, clamp01(key.q / 24.0), Blend::sourceOver);
    }
    layer.composite(painter, painter.compositionMode());
}

void paintDots(QPainter& painter, const std::vector<Dot>& dots, bool dark, const std::optional<ColorRamp>& ramp,
               bool square)
{
    Batches<QPainterPath> batches;
    for (const Dot& d : dots) {
        const int q = roundInt(clamp01(d.a) * 32);
        const int wb = roundInt(clamp01(d.white) * 48);
        const int ci = ramp ? ramp->colorIndex(d.x, d.y) : 0;
        // A negative radius would turn the box inside out, so it becomes 0.
        const double r = std::max(d.r, 0.0);
        const QRectF box(d.x - r, d.y - r, 2 * r, 2 * r);
        QPainterPath& path = batches.path(InkKey{q, wb, 0, ci});
        path.setFillRule(Qt::WindingFill); // overlapping dots of one key must not cancel out
        if (square)
            path.addRect(box);
        else
            path.addEllipse(box);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const auto& [key, path] : batches.items()) {
        if (key.q == 0)
            continue;
        painter.setBrush(batchColor(clamp01(key.white / 48.0), dark, ramp, key.ci));
        // QPainter::setOpacity replaces the painter's opacity; restore brings the earlier value
        // back.
        painter.setOpacity(clamp01(key.q / 32.0));
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace

void paintFrame(QPainter& painter, const OrbFrame& frame, const PaintStyle& style)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (frame.light) {
        paintLight(painter, frame, *frame.light, style.dark, style.glow);
        return;
    }
    if (frame.tube) {
        paintTube(painter, frame.strokes, *frame.tube, style.dark, style.glow);
        return;
    }
    std::optional<ColorRamp> ramp;
    // Without saturation there is no ramp: the ink stays grey and each colour index is 0, so more
    // pieces share a batch.
    if (style.colors && style.colors->saturation > 0)
        ramp.emplace(*style.colors);
    paintStrokes(painter, frame.strokes, style.dark, ramp);
    paintDots(painter, frame.dots, style.dark, ramp, frame.square);
}

} // namespace Vocarn
