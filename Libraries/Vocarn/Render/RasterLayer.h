#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <vector>

namespace Vocarn {

// Premultiplied colour with float channels.
struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

// Colour sources, evaluated at layer pixel centres.
struct SolidSource {
    Premul colour;
    Premul at(float, float) const { return colour; }
};

// A conic gradient starting at `start` radians and turning clockwise on screen (y down).
struct ConicSource {
    float cx = 0, cy = 0, start = 0;
    std::array<Premul, 512> table{};
    Premul at(float x, float y) const;
};

struct LinearSource {
    float x0 = 0, y0 = 0, dx = 1, dy = 0, inverseLength2 = 1;
    Premul c0, c1;
    Premul at(float x, float y) const;
};

// White fading out from the centre: opaque at 0, 0.45 at 0.35 of the radius, clear at the radius.
struct HighlightSource {
    float cx = 0, cy = 0, inverseRadius = 1;
    Premul at(float x, float y) const;
};

// A source sampled once per layer pixel, for sources that many passes read again.
struct TableSource {
    const Premul* data = nullptr;
    int width = 0;
    Premul at(float x, float y) const { return data[static_cast<int>(y) * width + static_cast<int>(x)]; }
};

enum class Blend { sourceOver, plus, destinationOut };

inline void blendInto(Premul& d, const Premul& s, float k, Blend blend);

// A float RGBA layer over part of a painter's area, with a fast stroker for antialiased round-joined
// polylines (unions of capsules): QPainter's stroker is far too slow for the hundreds of segments each
// orb frame strokes several times. Strokes are given in the painter's logical coordinates.
class RasterLayer {
public:
    // `bounds` in the painter's current coordinates; `density` layer pixels per device-independent pixel.
    RasterLayer(QPainter& target, const QRectF& bounds, double density);

    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QPointF map(QPointF logical) const;
    // Layer pixels per logical point.
    double scale() const { return m_scale; }

    // Strokes a polyline (logical points) with one source: the whole line is one coverage, so
    // self-overlaps are not painted twice. Butt ends when `roundEnds` is false.
    template <class Source>
    void stroke(const std::vector<QPointF>& points, bool closed, double width, bool roundEnds, const Source& source,
                double opacity, Blend blend)
    {
        if (isEmpty() || points.size() < 2)
            return;
        cover(points, closed, width, roundEnds);
        fill(source, opacity, blend);
    }

    // Several open polylines under one coverage, like one path of many pieces.
    template <class Source>
    void strokePieces(const std::vector<std::vector<QPointF>>& pieces, double width, const Source& source, double opacity,
                      Blend blend)
    {
        if (isEmpty())
            return;
        for (const auto& piece : pieces)
            if (piece.size() >= 2)
                cover(piece, false, width, true);
        fill(source, opacity, blend);
    }

    // Every pixel of the layer sampled from a source.
    template <class Source>
    std::vector<Premul> sample(const Source& source) const
    {
        std::vector<Premul> out(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                out[static_cast<size_t>(y * m_width + x)] = source.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        return out;
    }

    // Distance in layer pixels to one polyline, near enough to matter for lines up to maxWidth: many
    // passes over one line at different widths share it instead of stroking it again.
    struct Box {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    struct DistanceField {
        std::vector<float> distance;
        Box box;
    };
    DistanceField distanceField(const std::vector<QPointF>& points, bool closed, double maxWidth);
    // A round-joined stroke of the field's line at this width.
    template <class Source>
    void strokeField(const DistanceField& field, double width, const Source& source, double opacity, Blend blend)
    {
        if (field.distance.empty() || !(width > 0))
            return;
        const float half = static_cast<float>(width * m_scale / 2);
        const bool thin = half < 0.5f;
        const float edge = thin ? 1.0f : half + 0.5f;
        const float scale = (thin ? 2 * half : 1.0f) * static_cast<float>(std::min(opacity, 1.0));
        if (!(scale > 0))
            return;
        for (int y = field.box.y0; y <= field.box.y1; ++y) {
            const float* d = field.distance.data() + static_cast<size_t>(y * m_width);
            Premul* row = m_pixels.data() + static_cast<size_t>(y * m_width);
            for (int x = field.box.x0; x <= field.box.x1; ++x) {
                const float v = edge - d[x];
                if (v <= 0)
                    continue;
                const float k = (v > 1 ? 1 : v) * scale;
                blendInto(row[x], source.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), k, blend);
            }
        }
        if (m_dirtyX1 < m_dirtyX0) {
            m_dirtyX0 = field.box.x0, m_dirtyY0 = field.box.y0, m_dirtyX1 = field.box.x1, m_dirtyY1 = field.box.y1;
        } else {
            m_dirtyX0 = std::min(m_dirtyX0, field.box.x0), m_dirtyY0 = std::min(m_dirtyY0, field.box.y0);
            m_dirtyX1 = std::max(m_dirtyX1, field.box.x1), m_dirtyY1 = std::max(m_dirtyY1, field.box.y1);
        }
    }

    // Several plus-blended strokes of one field's line at once (adding is order-free): one scan instead of one per width.
    template <class Source>
    void addFieldStrokes(const DistanceField& field, const std::vector<std::pair<double, double>>& widthsAndOpacities,
                         const Source& source)
    {
        if (field.distance.empty())
            return;
        struct Pass {
            float edge, scale;
        };
        std::vector<Pass> passes;
        float reach = 0;
        for (const auto& [width, opacity] : widthsAndOpacities) {
            if (!(width > 0) || !(opacity > 0))
                continue;
            const float half = static_cast<float>(width * m_scale / 2);
            const bool thin = half < 0.5f;
            passes.push_back({thin ? 1.0f : half + 0.5f, (thin ? 2 * half : 1.0f) * static_cast<float>(std::min(opacity, 1.0))});
            reach = std::max(reach, passes.back().edge);
        }
        if (passes.empty())
            return;
        for (int y = field.box.y0; y <= field.box.y1; ++y) {
            const float* d = field.distance.data() + static_cast<size_t>(y * m_width);
            Premul* row = m_pixels.data() + static_cast<size_t>(y * m_width);
            for (int x = field.box.x0; x <= field.box.x1; ++x) {
                if (d[x] >= reach)
                    continue;
                float k = 0;
                for (const Pass& p : passes) {
                    const float v = p.edge - d[x];
                    k += (v < 0 ? 0 : (v > 1 ? 1 : v)) * p.scale;
                }
                if (k > 0)
                    blendInto(row[x], source.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), k, Blend::plus);
            }
        }
        if (m_dirtyX1 < m_dirtyX0) {
            m_dirtyX0 = field.box.x0, m_dirtyY0 = field.box.y0, m_dirtyX1 = field.box.x1, m_dirtyY1 = field.box.y1;
        } else {
            m_dirtyX0 = std::min(m_dirtyX0, field.box.x0), m_dirtyY0 = std::min(m_dirtyY0, field.box.y0);
            m_dirtyX1 = std::max(m_dirtyX1, field.box.x1), m_dirtyY1 = std::max(m_dirtyY1, field.box.y1);
        }
    }

    void blur(double radiusPoints);
    // Lays the layer over the painter's area with a composition mode.
    void composite(QPainter& target, QPainter::CompositionMode mode) const;
    // The reached part of the layer, and where it starts in layer pixels.
    QImage toImage(QPoint* origin = nullptr) const;
    Premul pixel(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_width + x)]; }

private:
    void cover(const std::vector<QPointF>& points, bool closed, double width, bool roundEnds);
    template <class Source>
    void fill(const Source& source, double opacity, Blend blend);
    void stampSegment(QPointF a, QPointF b, float half, bool buttA, bool buttB);

    int m_width = 0;
    int m_height = 0;
    QTransform m_toLayer;
    QRectF m_deviceRect;
    double m_scale = 1;
    std::vector<Premul> m_pixels;
    std::vector<float> m_coverage;
    void thin(const std::vector<QPointF>& points, float half);

    // The boxes the current stroke's segments reached, in layer pixels.
    std::vector<Box> m_boxes;
    Box m_union{0, 0, -1, -1};
    long long m_boxArea = 0;
    std::vector<QPointF> m_scratch;
    std::vector<QPointF> m_mapped;
    // The pixels any stroke reached: only these are blurred, converted and laid over.
    int m_dirtyX0 = 0, m_dirtyY0 = 0, m_dirtyX1 = -1, m_dirtyY1 = -1;
};

template <class Source>
void RasterLayer::fill(const Source& source, double opacity, Blend blend)
{
    const float o = static_cast<float>(std::min(opacity, 1.0));
    const bool paints = opacity > 0;
    // Thin lines: visit the segments' boxes; wide ones overlap so much that one scan of their union is less.
    const long long unionArea = static_cast<long long>(m_union.x1 - m_union.x0 + 1) * (m_union.y1 - m_union.y0 + 1);
    if (m_boxArea > unionArea) {
        m_boxes.clear();
        m_boxes.push_back(m_union);
    }
    for (const Box& box : m_boxes)
    for (int y = box.y0; y <= box.y1; ++y)
    for (int x = box.x0; x <= box.x1; ++x) {
        const size_t index = static_cast<size_t>(y * m_width + x);
        float& c = m_coverage[index];
        if (c <= 0)
            continue;
        const float k = c * o;
        c = 0;
        if (!paints)
            continue;
        blendInto(m_pixels[index], source.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), k, blend);
    }
    m_boxes.clear();
    m_union = {0, 0, -1, -1};
    m_boxArea = 0;
}

Premul premul(const QColor& colour, double alpha = 1);

inline void blendInto(Premul& d, const Premul& s, float k, Blend blend)
{
    switch (blend) {
    case Blend::sourceOver: {
        const float keep = 1 - s.a * k;
        d = {s.r * k + d.r * keep, s.g * k + d.g * keep, s.b * k + d.b * keep, s.a * k + d.a * keep};
        break;
    }
    case Blend::plus:
        d = {d.r + s.r * k, d.g + s.g * k, d.b + s.b * k, d.a + s.a * k};
        break;
    case Blend::destinationOut: {
        const float keep = 1 - s.a * k;
        d = {d.r * keep, d.g * keep, d.b * keep, d.a * keep};
        break;
    }
    }
}

} // namespace Vocarn
