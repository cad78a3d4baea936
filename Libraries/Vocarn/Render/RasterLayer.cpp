#include "Vocarn/Render/RasterLayer.h"

#include "Vocarn/Render/CoverageStamp.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vocarn {

namespace {

constexpr int maxLayerPixels = 4096;

float clampUnit(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

Premul mixPremul(const Premul& a, const Premul& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// One running-sum box pass over rows or columns of float pixels.
void boxPass(std::vector<Premul>& pixels, int width, int height, int radius, bool horizontal)
{
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    std::vector<Premul> line(static_cast<size_t>(length));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> Premul& {
            return horizontal ? pixels[static_cast<size_t>(l * width + i)] : pixels[static_cast<size_t>(i * width + l)];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(i);
        Premul sum;
        auto add = [&](int i, float sign) {
            if (i < 0 || i >= length)
                return;
            const Premul& p = line[static_cast<size_t>(i)];
            sum.r += sign * p.r;
            sum.g += sign * p.g;
            sum.b += sign * p.b;
            sum.a += sign * p.a;
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            at(i) = {sum.r * scale, sum.g * scale, sum.b * scale, sum.a * scale};
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

} // namespace

Premul premul(const QColor& colour, double alpha)
{
    const float a = static_cast<float>(colour.alphaF() * alpha);
    return {static_cast<float>(colour.redF()) * a, static_cast<float>(colour.greenF()) * a,
            static_cast<float>(colour.blueF()) * a, a};
}

Premul LinearSource::at(float x, float y) const
{
    const float t = clampUnit(((x - x0) * dx + (y - y0) * dy) * inverseLength2);
    return mixPremul(c0, c1, t);
}

Premul HighlightSource::at(float x, float y) const
{
    const float t = std::hypot(x - cx, y - cy) * inverseRadius;
    float a;
    if (t <= 0.35f)
        a = 1 - (1 - 0.45f) * (t / 0.35f);
    else if (t < 1)
        a = 0.45f * (1 - (t - 0.35f) / 0.65f);
    else
        a = 0;
    return {a, a, a, a};
}

RasterLayer::RasterLayer(QPainter& target, const QRectF& bounds, double density)
{
    if (!target.device() || !bounds.isValid() || !(density > 0))
        return;
    const QTransform world = target.worldTransform();
    QPaintDevice* device = target.device();
    // Only what can show on the device is drawn; images and pixmaps count in pixels, widgets in points.
    const bool inPixels = device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap;
    const double deviceRatio = device->devicePixelRatioF();
    const QRectF visible(0, 0, inPixels ? device->width() / deviceRatio : device->width(),
                         inPixels ? device->height() / deviceRatio : device->height());
    const QRectF mapped = world.mapRect(bounds).intersected(visible.adjusted(-8, -8, 8, 8));
    if (!mapped.isValid() || !std::isfinite(mapped.width()) || !std::isfinite(mapped.height()))
        return;
    const double ratio = deviceRatio * density;
    m_deviceRect = QRectF(QPointF(std::floor(mapped.left()), std::floor(mapped.top())),
                          QPointF(std::ceil(mapped.right()), std::ceil(mapped.bottom())));
    const double w = std::ceil(m_deviceRect.width() * ratio), h = std::ceil(m_deviceRect.height() * ratio);
    if (!(w > 0) || !(h > 0) || w > maxLayerPixels || h > maxLayerPixels)
        return;
    m_width = static_cast<int>(w);
    m_height = static_cast<int>(h);
    m_toLayer = world * QTransform::fromTranslate(-m_deviceRect.left(), -m_deviceRect.top())
                * QTransform::fromScale(ratio, ratio);
    m_scale = std::sqrt(std::abs(m_toLayer.determinant()));
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), Premul{});
    m_coverage.assign(m_pixels.size(), 0.0f);
}

QPointF RasterLayer::map(QPointF logical) const
{
    return m_toLayer.map(logical);
}

void RasterLayer::cover(const std::vector<QPointF>& points, bool closed, double width, bool roundEnds)
{
    if (!(width > 0))
        return;
    const float half = static_cast<float>(width * m_scale / 2);
    // Flat ends must sit exactly where strokes of other widths along the same points put theirs
    // (the tube erases, then paints): their thinning may not depend on the width.
    thin(points, roundEnds ? half : 0.0f);
    const size_t n = m_scratch.size();
    if (n < 2)
        return;
    const size_t segments = closed ? n : n - 1;
    for (size_t s = 0; s < segments; ++s) {
        const bool buttA = !roundEnds && !closed && s == 0;
        const bool buttB = !roundEnds && !closed && s + 1 == segments;
        stampSegment(m_scratch[s], m_scratch[(s + 1) % n], half, buttA, buttB);
    }
}

RasterLayer::DistanceField RasterLayer::distanceField(const std::vector<QPointF>& points, bool closed, double maxWidth)
{
    DistanceField field;
    if (isEmpty() || !(maxWidth > 0))
        return field;
    const float half = static_cast<float>(maxWidth * m_scale / 2);
    const float reach = std::max(half, 0.5f) + 1;
    thin(points, half);
    const size_t n = m_scratch.size();
    if (n < 2)
        return field;
    field.distance.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), reach + 1);
    const size_t segments = closed ? n : n - 1;
    for (size_t s = 0; s < segments; ++s) {
        const QPointF a = m_scratch[s], b = m_scratch[(s + 1) % n];
        const float ax = static_cast<float>(a.x()), ay = static_cast<float>(a.y());
        const float bx = static_cast<float>(b.x()), by = static_cast<float>(b.y());
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - reach)));
        const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(std::max(ax, bx) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - reach)));
        const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(std::max(ay, by) + reach)));
        if (x0 > x1 || y0 > y1)
            continue;
        stampDistance(field.distance.data(), m_width, x0, y0, x1, y1, ax, ay, bx - ax, by - ay, reach);
        if (field.box.x1 < field.box.x0)
            field.box = {x0, y0, x1, y1};
        else
            field.box = {std::min(field.box.x0, x0), std::min(field.box.y0, y0), std::max(field.box.x1, x1),
                         std::max(field.box.y1, y1)};
    }
    return field;
}

void RasterLayer::thin(const std::vector<QPointF>& points, float half)
{
    // A point is dropped while the chord from the last kept point to the next one passes within a
    // fifth of a pixel of it, or while it is nearer than a fraction of the width.
    const double minStep = std::max(0.75, 0.6 * half);
    constexpr double tolerance = 0.2;
    m_mapped.clear();
    for (const QPointF& point : points) {
        const QPointF p = map(point);
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            m_mapped.push_back(p);
    }
    m_scratch.clear();
    const size_t count = m_mapped.size();
    size_t anchor = 0;
    for (size_t i = 0; i < count; ++i) {
        if (m_scratch.empty() || i + 1 == count) {
            m_scratch.push_back(m_mapped[i]);
            anchor = i;
            continue;
        }
        const QPointF a = m_scratch.back(), next = m_mapped[i + 1];
        const QPointF d = m_mapped[i] - a;
        bool keep = false;
        if (d.x() * d.x() + d.y() * d.y() >= minStep * minStep) {
            const QPointF chord = next - a;
            const double length = std::hypot(chord.x(), chord.y());
            for (size_t k = anchor + 1; k <= i && !keep; ++k) {
                const QPointF q = m_mapped[k] - a;
                const double off = length > 1e-9 ? std::abs(q.x() * chord.y() - q.y() * chord.x()) / length
                                                 : std::hypot(q.x(), q.y());
                keep = off > tolerance;
            }
        }
        if (keep) {
            m_scratch.push_back(m_mapped[i]);
            anchor = i;
        }
    }
}

void RasterLayer::stampSegment(QPointF a, QPointF b, float half, bool buttA, bool buttB)
{
    const float ax = static_cast<float>(a.x()), ay = static_cast<float>(a.y());
    const float bx = static_cast<float>(b.x()), by = static_cast<float>(b.y());
    const float reach = std::max(half, 0.5f) + 1;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - reach)));
    const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(std::max(ax, bx) + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - reach)));
    const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(std::max(ay, by) + reach)));
    if (x0 > x1 || y0 > y1)
        return;
    if (m_dirtyX1 < m_dirtyX0) {
        m_dirtyX0 = x0, m_dirtyY0 = y0, m_dirtyX1 = x1, m_dirtyY1 = y1;
    } else {
        m_dirtyX0 = std::min(m_dirtyX0, x0), m_dirtyY0 = std::min(m_dirtyY0, y0);
        m_dirtyX1 = std::max(m_dirtyX1, x1), m_dirtyY1 = std::max(m_dirtyY1, y1);
    }
    if (m_union.x1 < m_union.x0)
        m_union = {x0, y0, x1, y1};
    else
        m_union = {std::min(m_union.x0, x0), std::min(m_union.y0, y0), std::max(m_union.x1, x1), std::max(m_union.y1, y1)};
    // Lines thinner than a pixel keep their ink by fading instead of shrinking.
    const bool thin = half < 0.5f;
    if (buttA || buttB) {
        stampButtCapsule(m_coverage.data(), m_width, x0, y0, x1, y1, ax, ay, bx - ax, by - ay, thin ? 1.0f : half + 0.5f,
                         thin ? 2 * half : 1.0f, buttA, buttB);
        for (int y = y0; y <= y1; ++y)
            m_runs.push_back({y, x0, x1});
        m_runArea += static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1);
        return;
    }
    m_rowSpans.resize(static_cast<std::size_t>(y1 - y0 + 1));
    stampCapsule(m_coverage.data(), m_width, x0, y0, x1, y1, ax, ay, bx - ax, by - ay, thin ? 1.0f : half + 0.5f,
                 thin ? 2 * half : 1.0f, m_rowSpans.data());
    // The fill visits only what the stamp visited: a capsule's rows are far narrower than its box.
    for (int y = y0; y <= y1; ++y) {
        const RowSpan& span = m_rowSpans[static_cast<std::size_t>(y - y0)];
        if (span.to < span.from)
            continue;
        m_runs.push_back({y, span.from, span.to});
        m_runArea += span.to - span.from + 1;
    }
}

void RasterLayer::blur(double radiusPoints)
{
    if (isEmpty())
        return;
    const int r = static_cast<int>(std::lround(radiusPoints * m_scale));
    if (r < 1 || m_dirtyX1 < m_dirtyX0)
        return;
    m_dirtyX0 = std::max(0, m_dirtyX0 - 2 * r), m_dirtyY0 = std::max(0, m_dirtyY0 - 2 * r);
    m_dirtyX1 = std::min(m_width - 1, m_dirtyX1 + 2 * r), m_dirtyY1 = std::min(m_height - 1, m_dirtyY1 + 2 * r);
    for (int pass = 0; pass < 2; ++pass) {
        boxPass(m_pixels, m_width, m_height, r, true);
        boxPass(m_pixels, m_width, m_height, r, false);
    }
}

QImage RasterLayer::toImage(QPoint* origin) const
{
    if (m_dirtyX1 < m_dirtyX0)
        return {};
    const int w = m_dirtyX1 - m_dirtyX0 + 1, h = m_dirtyY1 - m_dirtyY0 + 1;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const Premul* row = m_pixels.data() + static_cast<size_t>((y + m_dirtyY0) * m_width + m_dirtyX0);
        for (int x = 0; x < w; ++x) {
            const Premul& p = row[x];
            if (p.a <= 0) {
                line[x] = 0;
                continue;
            }
            const float a = clampUnit(p.a);
            auto channel = [a](float c) { return static_cast<unsigned>(std::min(clampUnit(c), a) * 255 + 0.5f); };
            line[x] = (static_cast<unsigned>(a * 255 + 0.5f) << 24) | (channel(p.r) << 16) | (channel(p.g) << 8) | channel(p.b);
        }
    }
    if (origin)
        *origin = QPoint(m_dirtyX0, m_dirtyY0);
    return image;
}

void RasterLayer::composite(QPainter& target, QPainter::CompositionMode mode) const
{
    if (isEmpty())
        return;
    QPoint origin;
    const QImage image = toImage(&origin);
    if (image.isNull())
        return;
    const double perPixel = m_deviceRect.width() / m_width;
    const QRectF place(m_deviceRect.left() + origin.x() * perPixel, m_deviceRect.top() + origin.y() * perPixel,
                       image.width() * perPixel, image.height() * perPixel);
    target.save();
    target.resetTransform();
    target.setOpacity(1);
    target.setCompositionMode(mode);
    target.setRenderHint(QPainter::SmoothPixmapTransform);
    target.drawImage(place, image);
    target.restore();
}

} // namespace Vocarn
