/*
 * Rasterizes strokes into float planes borrowed from a small pool per thread: segments are stamped
 * as coverage, turned into premultiplied colour or gathered as weights, perhaps blurred, then
 * packed into a QImage and drawn on the target. The constructor maps the logical bounds to a
 * clipped device rectangle; if that fails, the layer stays empty and gather, blur and composite
 * return early. The planes must go back to the pool all zero, so the steps clear what they used,
 * and the destructor uses the dirty box and the block marks to clear the rest. Compositing comes
 * last, since it clears the pixels as it reads them.
 */
#include "Vocarn/Render/RasterLayer.h"

#include "Vocarn/Render/ChordLength.h"
#include "Vocarn/Render/CoverageStamp.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <numbers>

namespace Vocarn {

namespace {

// A layer with a longer side than this stays empty and draws nothing.
constexpr int maxLayerPixels = 4096;
constexpr size_t maxPooledPixels = 1u << 20;


float clampUnit(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

// Mixing premultiplied channels lets a clear end fade out without its hidden colour showing. t is
// not clamped here.
Premul mixPremul(const Premul& a, const Premul& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// One running-sum box pass over the rows or the columns of a block of float pixels; the pixels
// around the block are clear. The line is padded with clear pixels: adding or taking away 0 leaves
// the sum exactly as it was, so no bounds tests.
void boxPass(Premul* pixels, int width, int x0, int y0, int x1, int y1, int radius, bool horizontal,
             std::vector<Premul>& line)
{
    const int length = horizontal ? x1 - x0 + 1 : y1 - y0 + 1;
    const int first = horizontal ? y0 : x0, last = horizontal ? y1 : x1;
    // The extra element past both paddings is for the last step, which still reads padded[length +
    // radius].
    line.assign(static_cast<size_t>(length + 2 * radius + 1), Premul{});
    Premul* padded = line.data() + radius;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = first; l <= last; ++l) {
        Premul* start = horizontal ? pixels + static_cast<size_t>(l) * static_cast<size_t>(width) + x0
                                   : pixels + static_cast<size_t>(y0) * static_cast<size_t>(width) + l;
        const size_t stride = horizontal ? 1 : static_cast<size_t>(width);
        // The line is copied first because the results overwrite the source, and the sum must
        // later take away the unblurred values.
        for (int i = 0; i < length; ++i)
            padded[i] = start[static_cast<size_t>(i) * stride];
#if defined(__SSE2__)
        // The four channels at once, in the same order of operations.
        __m128 sum = _mm_setzero_ps();
        const __m128 k = _mm_set1_ps(scale);
        for (int i = -radius; i <= radius; ++i)
            sum = _mm_add_ps(sum, _mm_loadu_ps(&padded[i].r));
        for (int i = 0; i < length; ++i) {
            _mm_storeu_ps(&start[static_cast<size_t>(i) * stride].r, _mm_mul_ps(sum, k));
            // The window slides by one pixel. With radius 1, a line of 0, 3, 0 becomes 1, 1, 1.
            sum = _mm_add_ps(_mm_sub_ps(sum, _mm_loadu_ps(&padded[i - radius].r)), _mm_loadu_ps(&padded[i + radius + 1].r));
        }
#else
        float sr = 0, sg = 0, sb = 0, sa = 0;
        for (int i = -radius; i <= radius; ++i)
            sr += padded[i].r, sg += padded[i].g, sb += padded[i].b, sa += padded[i].a;
        for (int i = 0; i < length; ++i) {
            start[static_cast<size_t>(i) * stride] = {sr * scale, sg * scale, sb * scale, sa * scale};
            const Premul& out = padded[i - radius];
            const Premul& in = padded[i + radius + 1];
            // The leaving pixel is taken away before the entering one is added, as in the SSE
            // branch, since float sums depend on their order.
            sr -= out.r, sg -= out.g, sb -= out.b, sa -= out.a;
            sr += in.r, sg += in.g, sb += in.b, sa += in.a;
        }
#endif
    }
}

} // namespace

// The extra alpha multiplies the colour's own: 0.5 of a half-clear colour gives 0.25, and the
// channels are scaled by that product.
Premul premul(const QColor& colour, double alpha)
{
    const float a = static_cast<float>(colour.alphaF() * alpha);
    return {static_cast<float>(colour.redF()) * a, static_cast<float>(colour.greenF()) * a,
            static_cast<float>(colour.blueF()) * a, a};
}

Premul LinearSource::at(float x, float y) const
{
    // The dot product projects the point onto the gradient's axis; clamping holds the end colours
    // beyond both ends.
    const float t = clampUnit(((x - x0) * dx + (y - y0) * dy) * inverseLength2);
    return mixPremul(c0, c1, t);
}

Premul HighlightSource::at(float x, float y) const
{
    const float dx = x - cx, dy = y - cy;
    // White that falls from alpha 1 at the centre to 0.45 at 0.35 of the radius, then to 0 at the
    // rim. Both pieces give 0.45 where they meet; at t = 0.675 the alpha is 0.225.
    const float t = std::sqrt(dx * dx + dy * dy) * inverseRadius;
    float a;
    if (t <= 0.35f)
        a = 1 - (1 - 0.45f) * (t / 0.35f);
    else if (t < 1)
        a = 0.45f * (1 - (t - 0.35f) / 0.65f);
    else
        a = 0;
    return {a, a, a, a};
}

std::vector<std::unique_ptr<RasterLayer::Store>>& RasterLayer::storePool()
{
    // Each thread has its own pool, so acquire and release need no lock.
    thread_local std::vector<std::unique_ptr<Store>> pool;
    return pool;
}

RasterLayer::Store* RasterLayer::acquire()
{
    std::vector<std::unique_ptr<Store>>& pool = storePool();
    if (pool.empty())
        return new Store;
    // The store leaves its unique_ptr here and belongs to the layer until release takes it back.
    Store* store = pool.back().release();
    pool.pop_back();
    return store;
}

void RasterLayer::release(Store* store)
{
    // A layer larger than any orb lets its memory go.
    if (store->pixels.size() > maxPooledPixels || storePool().size() >= 4) {
        // At most four stores wait in a thread's pool; further ones are freed.
        delete store;
        return;
    }
    storePool().emplace_back(store);
}

RasterLayer::~RasterLayer()
{
    // Hand the planes back cleared: only what was reached needs it.
    auto clear = [&](int y, int from, int to) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(from);
        const size_t count = static_cast<size_t>(to - from + 1);
        std::fill_n(m_pixels + at, count, Premul{});
        std::fill_n(m_coverage + at, count, 0.0f);
        std::fill_n(m_store->gathered.data() + at, count, 0.0f);
    };
    // Every fill clears the coverage it used; a composite clears the pixels; only weights gathered and
    // never added, or a layer never laid over, are left.
    if (m_pixels && m_dirty.x0 <= m_dirty.x1 && (!m_spent || m_gatheredPending)) {
        // The block marks tell where the pixels were reached until a blur spreads colour past
        // them; from then on the whole dirty box has to be cleared.
        if (!m_boxed)
            for (int y = m_dirty.y0; y <= m_dirty.y1; ++y)
                forMarked(m_store->reachedBlocks, y, false, [&](int from, int to) { clear(y, from, to); });
        else
            for (int y = m_dirty.y0; y <= m_dirty.y1; ++y)
                clear(y, m_dirty.x0, m_dirty.x1);
    }
    // lastRun goes back to the pool with the store, so an index left here would point into the
    // runs of the next layer.
    for (const Run& r : m_runs)
        m_store->lastRun[static_cast<size_t>(r.y)] = -1;
    m_runs.clear();
    // This must come last, as it may delete the store that the lines above write to.
    release(m_store);
}

// density multiplies the device's pixel ratio: 0.5 on a device of ratio 2 gives one layer pixel
// per point. An early return leaves the layer without planes, which is why the destructor tests
// m_pixels.
RasterLayer::RasterLayer(QPainter& target, const QRectF& bounds, double density)
    : m_store(acquire()), m_runs(m_store->runs), m_rowSpans(m_store->rowSpans), m_weights(m_store->weights),
      m_positions(m_store->positions), m_scratch(m_store->scratch), m_mapped(m_store->mapped)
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
    // The band of 8 units around the device keeps ink just outside the edge, which a blur can
    // still carry into view.
    const QRectF mapped = world.mapRect(bounds).intersected(visible.adjusted(-8, -8, 8, 8));
    if (!mapped.isValid() || !std::isfinite(mapped.width()) || !std::isfinite(mapped.height()))
        return;
    const double ratio = deviceRatio * density;
    // Rounding outward keeps partly covered edges: 10.3 to 20.6 becomes 10 to 21.
    m_deviceRect = QRectF(QPointF(std::floor(mapped.left()), std::floor(mapped.top())),
                          QPointF(std::ceil(mapped.right()), std::ceil(mapped.bottom())));
    // The sizes are checked as doubles, before a huge value could overflow the cast to int.
    const double w = std::ceil(m_deviceRect.width() * ratio), h = std::ceil(m_deviceRect.height() * ratio);
    if (!(w > 0) || !(h > 0) || w > maxLayerPixels || h > maxLayerPixels)
        return;
    m_width = static_cast<int>(w);
    m_height = static_cast<int>(h);
    // QTransform products apply from left to right: first the painter's transform, then the move
    // to the layer's corner, then the scale to layer pixels.
    m_toLayer = world * QTransform::fromTranslate(-m_deviceRect.left(), -m_deviceRect.top())
                * QTransform::fromScale(ratio, ratio);
    // The square root of the area scale is one mean factor for widths: a transform that stretches
    // by 2 and by 8 gives 4.
    m_scale = std::sqrt(std::abs(m_toLayer.determinant()));
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    Store& s = *m_store;
    // Planes grow zero-filled and every layer clears what it reached: no per-frame clearing of the whole.
    if (s.pixels.size() < count) {
        // The three planes grow together, so the size of one stands for all. They are plain runs
        // of pixels with m_width as the stride, so a pooled store fits a layer of another shape.
        s.pixels.resize(count);
        // The stamps may run a few floats past the last row.
        s.coverage.resize(count + 4, 0.0f);
        s.gathered.resize(count, 0.0f);
    }
    if (s.lastRun.size() < static_cast<size_t>(m_height))
        s.lastRun.resize(static_cast<size_t>(m_height), -1);
    m_pixels = s.pixels.data();
    m_coverage = s.coverage.data();
    // Rounded up, so that a partial block at the end of a row has its own mark.
    m_blocksPerRow = ((m_width - 1) >> blockShift) + 1;
    // Unlike the planes, the marks are reset in full for each layer, because the number of blocks
    // per row can change.
    s.reachedBlocks.assign(static_cast<size_t>(m_blocksPerRow) * static_cast<size_t>(m_height), 0);
    s.gatheredBlocks.assign(s.reachedBlocks.size(), 0);
}

void RasterLayer::addRun(int y, int from, int to)
{
    // Neighbouring segments of a line reach overlapping columns of a row: one run for both, so that
    // the fill visits each pixel once.
    int& last = m_store->lastRun[static_cast<size_t>(y)];
    // Runs that overlap or touch are merged: 3 to 7 and 8 to 12 become 3 to 12, and the area grows
    // by 5.
    if (last >= 0) {
        Run& r = m_runs[static_cast<size_t>(last)];
        if (from <= r.to + 1 && to >= r.from - 1) {
            const int oldLength = r.to - r.from + 1;
            r.from = std::min(r.from, from);
            r.to = std::max(r.to, to);
            m_runArea += (r.to - r.from + 1) - oldLength;
            return;
        }
    }
    // Just the newest run of a row is compared, so a row visited back and forth may still hold
    // runs that overlap.
    last = static_cast<int>(m_runs.size());
    m_runs.push_back({y, from, to});
    m_runArea += to - from + 1;
}

void RasterLayer::clearRuns()
{
    // Only rows that hold runs can have an index to reset, which spares a walk over the whole
    // height.
    for (const Run& r : m_runs)
        m_store->lastRun[static_cast<size_t>(r.y)] = -1;
    m_runs.clear();
    m_union = {0, 0, -1, -1};
    m_runArea = 0;
}

// Stamps a stroke and adds its coverage times the opacity to the weight plane, without laying any
// colour. Weights of several calls add up and are not capped: full coverage at opacity 0.5,
// gathered twice, gives 1.
void RasterLayer::gather(const std::vector<QPointF>& points, bool closed, double width, double opacity)
{
    if (isEmpty() || points.size() < 2)
        return;
    cover(points, closed, width, true);
    const float o = static_cast<float>(std::min(opacity, 1.0));
    float* const gathered = m_store->gathered.data();
    auto run = [&](int y, int from, int to) {
        float* __restrict coverage = m_coverage + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        float* __restrict weight = gathered + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        for (int x = from; x <= to; ++x) {
            weight[x] += coverage[x] * o;
            // Clearing at once readies the plane for the next stroke, and lets a second visit by
            // an overlapping run add nothing.
            coverage[x] = 0;
        }
        mark(m_store->gatheredBlocks, y, from, to);
        // Tells the destructor that weights may be left even if the pixels have been composited.
        m_gatheredPending = true;
    };
    if (opacity > 0) {
        // Overlapping runs can add up to more than their common box: 140 run pixels in a box of 10
        // by 10 are cheaper to walk as the box. With nothing stamped both areas are 0 and neither
        // loop runs.
        const long long unionArea = static_cast<long long>(m_union.x1 - m_union.x0 + 1) * (m_union.y1 - m_union.y0 + 1);
        if (m_runArea > unionArea)
            for (int y = m_union.y0; y <= m_union.y1; ++y)
                run(y, m_union.x0, m_union.x1);
        else
            for (const Run& r : m_runs)
                run(r.y, r.from, r.to);
    } else {
        // Nothing is gathered at this opacity, but the stamped coverage must still go, or the next
        // stroke would pick it up.
        for (const Run& r : m_runs)
            std::fill(m_coverage + static_cast<size_t>(r.y) * static_cast<size_t>(m_width) + r.from,
                      m_coverage + static_cast<size_t>(r.y) * static_cast<size_t>(m_width) + r.to + 1, 0.0f);
    }
    // The marks are made from the runs and their union, so this has to come before clearRuns.
    touchRuns();
    clearRuns();
}

void RasterLayer::mark(std::vector<unsigned char>& blocks, int y, int from, int to)
{
    // One reached pixel marks its whole block. Walking the marks can therefore give columns beyond
    // the run, and readers must cope with those.
    unsigned char* row = blocks.data() + static_cast<size_t>(y) * static_cast<size_t>(m_blocksPerRow);
    for (int b = from >> blockShift; b <= to >> blockShift; ++b)
        row[b] = 1;
}

void RasterLayer::touchRuns()
{
    // The same choice as in gather, so the marks cover each pixel that was walked there.
    const long long unionArea = static_cast<long long>(m_union.x1 - m_union.x0 + 1) * (m_union.y1 - m_union.y0 + 1);
    if (m_runArea > unionArea) {
        for (int y = m_union.y0; y <= m_union.y1; ++y)
            mark(m_store->reachedBlocks, y, m_union.x0, m_union.x1);
    } else {
        for (const Run& r : m_runs)
            mark(m_store->reachedBlocks, r.y, r.from, r.to);
    }
}

std::vector<Premul> RasterLayer::sample(const ConicSource& source) const
{
    std::vector<Premul> out;
    sample(source, out);
    return out;
}

void RasterLayer::sample(const ConicSource& source, std::vector<Premul>& out) const
{
    // Old contents of a reused vector may stay for the moment, since the loops below write every
    // pixel.
    out.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    thread_local std::vector<float> positions;
    positions.resize(static_cast<size_t>(std::max(m_width, 0)));
    for (int y = 0; y < m_height; ++y) {
        // The added half samples the gradient at the pixel centres of the row.
        source.positions(static_cast<float>(y) + 0.5f, 0, m_width - 1, positions.data());
        Premul* row = out.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        for (int x = 0; x < m_width; ++x)
            row[x] = source.atPosition(positions[static_cast<size_t>(x)]);
    }
}

QPointF RasterLayer::map(QPointF logical) const
{
    return m_toLayer.map(logical);
}

void RasterLayer::cover(const std::vector<QPointF>& points, bool closed, double width, bool roundEnds)
{
    // Written this way round, the test also turns away a width that is NaN.
    if (!(width > 0))
        return;
    const float half = static_cast<float>(width * m_scale / 2);
    // Flat ends must sit exactly where strokes of other widths along the same points put theirs
    // (the tube erases, then paints): their thinning may not depend on the width.
    thin(points, roundEnds ? half : 0.0f);
    const size_t n = m_scratch.size();
    if (n < 2)
        return;
    // A closed line has one segment more, from the last kept point back to the first.
    const size_t segments = closed ? n : n - 1;
    for (size_t s = 0; s < segments; ++s) {
        // Flat ends belong to the two outer ends of an open line; the joints between segments stay
        // round, so that bends are filled.
        const bool buttA = !roundEnds && !closed && s == 0;
        const bool buttB = !roundEnds && !closed && s + 1 == segments;
        stampSegment(m_scratch[s], m_scratch[(s + 1) % n], half, buttA, buttB);
    }
}

RasterLayer::DistanceField RasterLayer::distanceField(const std::vector<QPointF>& points, bool closed, double maxWidth)
{
    DistanceField field;
    distanceField(points, closed, maxWidth, field);
    return field;
}

// Finds how far pixels lie from the line, using the same thinned points as a round stroke of
// maxWidth. On an empty layer, a width that is not positive or fewer than two usable points, the
// distances stay empty, which the caller can test. Coverage, runs and the dirty box are not
// touched, but m_scratch and m_mapped are overwritten.
void RasterLayer::distanceField(const std::vector<QPointF>& points, bool closed, double maxWidth, DistanceField& field)
{
    field.distance.clear();
    field.box = Box{};
    if (isEmpty() || !(maxWidth > 0))
        return;
    const float half = static_cast<float>(maxWidth * m_scale / 2);
    // At least half a pixel, plus one for the soft edge: a half width of 3 reaches 4, one of 0.2
    // reaches 1.5.
    const float reach = std::max(half, 0.5f) + 1;
    thin(points, half);
    const size_t n = m_scratch.size();
    if (n < 2)
        return;
    // Room past the last row for the stamps' groups of pixels.
    field.distance.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) + 4, reach + 1);
    const size_t segments = closed ? n : n - 1;
    for (size_t s = 0; s < segments; ++s) {
        const QPointF a = m_scratch[s], b = m_scratch[(s + 1) % n];
        const float ax = static_cast<float>(a.x()), ay = static_cast<float>(a.y());
        const float bx = static_cast<float>(b.x()), by = static_cast<float>(b.y());
        const Box box = segmentBox(ax, ay, bx, by, reach);
        if (box.x0 > box.x1 || box.y0 > box.y1)
            continue;
        stampDistance(field.distance.data(), m_width, box.x0, box.y0, box.x1, box.y1, ax, ay, bx - ax, by - ay, reach);
        field.box = field.box.joined(box);
    }
}

void RasterLayer::thin(const std::vector<QPointF>& points, float half)
{
    // A point is dropped while the chord from the last kept point to the next one passes within a
    // fifth of a pixel of it, or while it is nearer than a fraction of the width.
    const double minStep = std::max(0.75, 0.6 * half);
    constexpr double tolerance = 0.2;
    // The transform inline, as one affine sum: for every affine kind it gives what QTransform::map does
    // (the terms that map skips are exact zeros and ones). Projections still go through it.
    const QTransform& t = m_toLayer;
    const bool affine = t.type() != QTransform::TxProject;
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    m_mapped.clear();
    for (const QPointF& point : points) {
        const double x = point.x(), y = point.y();
        const QPointF p = affine ? QPointF(m11 * x + m21 * y + dx, m12 * x + m22 * y + dy) : map(point);
        // Points that are not finite are dropped here, because segmentBox later casts coordinates
        // to int.
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            m_mapped.push_back(p);
    }
    m_scratch.clear();
    const size_t count = m_mapped.size();
    // Index in m_mapped of the last kept point; the points after it are those dropped so far.
    size_t anchor = 0;
    for (size_t i = 0; i < count; ++i) {
        // The first and the last point are kept whatever their distance. This also keeps the read
        // of m_mapped[i + 1] below in range.
        if (m_scratch.empty() || i + 1 == count) {
            m_scratch.push_back(m_mapped[i]);
            anchor = i;
            continue;
        }
        const QPointF a = m_scratch.back(), next = m_mapped[i + 1];
        const QPointF d = m_mapped[i] - a;
        bool keep = false;
        // With a half width of 10 the step is 6 pixels, and nearer points are dropped without the
        // chord test.
        if (d.x() * d.x() + d.y() * d.y() >= minStep * minStep) {
            const double chordX = next.x() - a.x(), chordY = next.y() - a.y();
            ChordLength length(chordX, chordY);
            // If the next point falls back onto the last kept one, the chord has no direction, and
            // the plain distance is used instead.
            const bool along = length.above(1e-9);
            // Testing all points since the anchor, not just this one, stops a slow curve from
            // drifting away in small steps.
            for (size_t k = anchor + 1; k <= i && !keep; ++k) {
                const QPointF q = m_mapped[k] - a;
                // The cross product over the chord's length is the distance from the chord: for
                // the chord (10, 0) and the point (5, 1) it is 10 / 10 = 1, above the tolerance,
                // so the point is kept.
                keep = along ? length.divides(std::abs(q.x() * chordY - q.y() * chordX), tolerance)
                             : std::hypot(q.x(), q.y()) > tolerance;
            }
        }
        if (keep) {
            m_scratch.push_back(m_mapped[i]);
            anchor = i;
        }
    }
}

// The box is rounded outward and cut to the layer. A segment wholly outside gives an inverted box,
// which the callers test for: in a layer 100 pixels wide, x = 120 with reach 2 gives 118 to 99.
RasterLayer::Box RasterLayer::segmentBox(float ax, float ay, float bx, float by, float reach) const
{
    return {std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - reach))),
            std::max(0, static_cast<int>(std::floor(std::min(ay, by) - reach))),
            std::min(m_width - 1, static_cast<int>(std::ceil(std::max(ax, bx) + reach))),
            std::min(m_height - 1, static_cast<int>(std::ceil(std::max(ay, by) + reach)))};
}

void RasterLayer::stampSegment(QPointF a, QPointF b, float half, bool buttA, bool buttB)
{
    const float ax = static_cast<float>(a.x()), ay = static_cast<float>(a.y());
    const float bx = static_cast<float>(b.x()), by = static_cast<float>(b.y());
    const float reach = std::max(half, 0.5f) + 1;
    const Box box = segmentBox(ax, ay, bx, by, reach);
    const auto [x0, y0, x1, y1] = box;
    if (x0 > x1 || y0 > y1)
        return;
    // m_dirty grows over the layer's whole life, while m_union covers the current stroke and is
    // reset by clearRuns.
    m_dirty = m_dirty.joined(box);
    m_union = m_union.joined(box);
    // Lines thinner than a pixel keep their ink by fading instead of shrinking.
    const bool thin = half < 0.5f;
    if (buttA || buttB) {
        stampButtCapsule(m_coverage, m_width, x0, y0, x1, y1, ax, ay, bx - ax, by - ay, thin ? 1.0f : half + 0.5f,
                         thin ? 2 * half : 1.0f, buttA, buttB);
        // This stamp reports no spans, so each row of the box counts as visited in full.
        for (int y = y0; y <= y1; ++y)
            addRun(y, x0, x1);
        return;
    }
    m_rowSpans.resize(static_cast<std::size_t>(y1 - y0 + 1));
    stampCapsule(m_coverage, m_width, x0, y0, x1, y1, ax, ay, bx - ax, by - ay, thin ? 1.0f : half + 0.5f,
                 thin ? 2 * half : 1.0f, m_rowSpans.data());
    // The fill visits only what the stamp visited: a capsule's rows are far narrower than its box.
    for (int y = y0; y <= y1; ++y) {
        const RowSpan& span = m_rowSpans[static_cast<std::size_t>(y - y0)];
        // Near its corners the box can have rows that the capsule never enters.
        if (span.to < span.from)
            continue;
        addRun(y, span.from, span.to);
    }
}

// Blurs with two rounds of a horizontal and a vertical box pass, which comes close to a smooth
// bell shape. The radius is given in logical units and rounded to layer pixels; below one pixel
// nothing happens.
void RasterLayer::blur(double radiusPoints)
{
    if (isEmpty())
        return;
    const int r = static_cast<int>(std::lround(radiusPoints * m_scale));
    if (r < 1 || m_dirty.x1 < m_dirty.x0)
        return;
    // The block marks no longer tell where colour is, so the image and the destructor use the
    // dirty box from here on.
    m_boxed = true;
    // Each round spreads colour by r, two rounds by 2r: a radius of 3 at scale 2 grows the box by
    // 12 pixels. The box must grow first, since boxPass writes nothing outside it.
    m_dirty.x0 = std::max(0, m_dirty.x0 - 2 * r), m_dirty.y0 = std::max(0, m_dirty.y0 - 2 * r);
    m_dirty.x1 = std::min(m_width - 1, m_dirty.x1 + 2 * r), m_dirty.y1 = std::min(m_height - 1, m_dirty.y1 + 2 * r);
    // Only the reached pixels and their blurred surround: everything else stays clear.
    std::vector<Premul> line;
    for (int pass = 0; pass < 2; ++pass) {
        boxPass(m_pixels, m_width, m_dirty.x0, m_dirty.y0, m_dirty.x1, m_dirty.y1, r, true, line);
        boxPass(m_pixels, m_width, m_dirty.x0, m_dirty.y0, m_dirty.x1, m_dirty.y1, r, false, line);
    }
}

namespace {

// Four float channels at once; plain floats where there is no SSE.
#if defined(__SSE2__)
using Quad = __m128;
// Reads r, g, b and a as four floats in a row, so Premul must keep that order without gaps.
inline Quad load(const Premul& p) { return _mm_loadu_ps(&p.r); }
inline Quad zeroQuad() { return _mm_setzero_ps(); }
inline Quad lerp(Quad a, Quad b, float t) { return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t))); }
inline Quad add(Quad a, Quad b) { return _mm_add_ps(a, b); }
// s over d.
inline Quad over(Quad s, Quad d)
{
    // The shuffle copies the alpha of s into all four lanes, giving s + d * (1 - alpha).
    return _mm_add_ps(s, _mm_mul_ps(d, _mm_sub_ps(_mm_set1_ps(1), _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3)))));
}
// Alpha clamped to 0...1, each colour to 0...alpha, scaled to 0...255 and rounded, in the byte order
// b, g, r, a of a little-endian ARGB word (max(x, 0) gives 0 for NaN).
inline __m128i levels(Quad v)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 alpha = _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), _mm_set1_ps(1));
    const __m128 k = _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2)), zero), alpha);
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(k, _mm_set1_ps(255)), _mm_set1_ps(0.5f)));
}
// Four pixels at once.
inline void pack4(const Quad* v, QRgb* out)
{
    // Both packing steps keep the order of their inputs, so v[0] ends up as the first pixel in
    // memory.
    const __m128i low = _mm_packs_epi32(levels(v[0]), levels(v[1]));
    const __m128i high = _mm_packs_epi32(levels(v[2]), levels(v[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
}
inline unsigned pack(Quad v)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 alpha = _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), _mm_set1_ps(1));
    // No colour may exceed alpha in a premultiplied pixel. The alpha lane passes through the same
    // clamp unchanged.
    const __m128 k = _mm_min_ps(_mm_max_ps(v, zero), alpha);
    const __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(k, _mm_set1_ps(255)), _mm_set1_ps(0.5f)));
    // r, g, b, a to the bytes b, g, r, a of a little-endian ARGB word.
    const __m128i bgra = _mm_shuffle_epi32(i, _MM_SHUFFLE(3, 0, 1, 2));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(bgra, bgra), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(bytes));
}
#else
using Quad = Premul;
inline Quad load(const Premul& p) { return p; }
inline Quad zeroQuad() { return {}; }
inline Quad lerp(Quad a, Quad b, float t) { return mixPremul(a, b, t); }
inline Quad add(Quad a, Quad b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline Quad over(Quad s, Quad d)
{
    const float keep = 1 - s.a;
    return {s.r + d.r * keep, s.g + d.g * keep, s.b + d.b * keep, s.a + d.a * keep};
}
inline unsigned pack(Quad p)
{
    // The comparisons are false for NaN, so it becomes 0 as in the SSE branch.
    const float a = p.a > 0 ? (p.a < 1 ? p.a : 1) : 0;
    auto channel = [a](float c) {
        const float k = c > 0 ? (c < a ? c : a) : 0;
        return static_cast<unsigned>(k * 255 + 0.5f);
    };
    // Adding a half before the cast rounds to the nearest level: 0.5 gives 128.
    return (static_cast<unsigned>(a * 255 + 0.5f) << 24) | (channel(p.r) << 16) | (channel(p.g) << 8) | channel(p.b);
}
#endif

// The same limits as in pack, but still in floats, so that resampling starts from values that
// could be shown. A summed alpha of 1.4 counts as 1.
inline Premul clampedPixel(const Premul& p)
{
    const float a = p.a > 0 ? (p.a < 1 ? p.a : 1) : 0;
    auto channel = [a](float c) { return c > 0 ? (c < a ? c : a) : 0; };
    return {channel(p.r), channel(p.g), channel(p.b), a};
}

} // namespace

QImage RasterLayer::toImage(QPoint* origin, const RasterLayer* under, Blend blend) const
{
    // Nothing changes unless the pixels are cleared after.
    return const_cast<RasterLayer*>(this)->image(origin, under, blend, false);
}

// Builds the image row by row in one line buffer: the layer under is resampled into it, this
// layer's row is laid over or added, and the result is packed to bytes. If neither layer has
// reached pixels, the image is null and origin is left as it was.
QImage RasterLayer::image(QPoint* origin, const RasterLayer* under, Blend blend, bool clearAfter)
{
    // Where the layer under would be laid, in this layer's pixels: its reached pixels, as clamped as
    // its own image, resampled bilinearly between their centres (held at the edge) like a smooth draw.
    int ux0 = 0, uy0 = 0, ux1 = -1, uy1 = -1;
    int uw = 0, uh = 0;
    double left = 0, top = 0, lowPer = 1;
    const double per = isEmpty() ? 1.0 : m_deviceRect.width() / m_width;
    if (under && !isEmpty() && !under->isEmpty() && under->m_dirty.x0 <= under->m_dirty.x1) {
        lowPer = under->m_deviceRect.width() / under->m_width;
        uw = under->m_dirty.x1 - under->m_dirty.x0 + 1, uh = under->m_dirty.y1 - under->m_dirty.y0 + 1;
        left = under->m_deviceRect.left() + under->m_dirty.x0 * lowPer;
        top = under->m_deviceRect.top() + under->m_dirty.y0 * lowPer;
        // The first column whose centre lies in the box of the layer under: with both origins at
        // 0, left = 10 and per = 0.5 this is column 20, whose centre is at 10.25.
        ux0 = std::max(0, static_cast<int>(std::ceil((left - m_deviceRect.left()) / per - 0.5)));
        ux1 = std::min(m_width - 1, static_cast<int>(std::floor((left + uw * lowPer - m_deviceRect.left()) / per - 0.5)));
        uy0 = std::max(0, static_cast<int>(std::ceil((top - m_deviceRect.top()) / per - 0.5)));
        uy1 = std::min(m_height - 1, static_cast<int>(std::floor((top + uh * lowPer - m_deviceRect.top()) / per - 0.5)));
    }
    const bool hasUnder = ux0 <= ux1 && uy0 <= uy1;
    const bool hasOwn = m_dirty.x0 <= m_dirty.x1;
    if (!hasUnder && !hasOwn)
        return {};
    int x0 = hasOwn ? m_dirty.x0 : ux0, y0 = hasOwn ? m_dirty.y0 : uy0;
    int x1 = hasOwn ? m_dirty.x1 : ux1, y1 = hasOwn ? m_dirty.y1 : uy1;
    if (hasUnder)
        x0 = std::min(x0, ux0), y0 = std::min(y0, uy0), x1 = std::max(x1, ux1), y1 = std::max(y1, uy1);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // QImage does not clear its memory, so the loop below has to write every pixel of each row.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);

    std::vector<Premul>& low = m_store->low;
    std::vector<Premul>& wide = m_store->wide;
    // Plain floats in the vector: the quads are only read and written through it.
    std::vector<Premul> lineStore(static_cast<size_t>(w));
    Quad* const lineData = reinterpret_cast<Quad*>(lineStore.data());
    if (hasUnder) {
        low.resize(static_cast<size_t>(uw) * static_cast<size_t>(uh));
        for (int y = 0; y < uh; ++y) {
            const Premul* row = under->m_pixels + static_cast<size_t>(y + under->m_dirty.y0) * static_cast<size_t>(under->m_width)
                                + under->m_dirty.x0;
            for (int x = 0; x < uw; ++x)
                low[static_cast<size_t>(y * uw + x)] = clampedPixel(row[x]);
        }
        // Each low row widened to this layer's columns once; the rows are then mixed per row of this layer.
        const size_t n = static_cast<size_t>(ux1 - ux0 + 1);
        wide.resize(n * static_cast<size_t>(uh));
        for (int x = ux0; x <= ux1; ++x) {
            // This column's centre measured between the low pixels' centres. With equal left
            // edges, per = 0.5 and lowPer = 1, column 1 gives 0.75 - 0.5 = 0.25, a quarter of the
            // way from low column 0 to 1.
            const double u = std::clamp((m_deviceRect.left() + (x + 0.5) * per - left) / lowPer - 0.5, 0.0, uw - 1.0);
            // Stopping at uw - 2 leaves a right neighbour to mix with; a layer one column wide
            // uses column 0 twice.
            const int i = std::min(static_cast<int>(u), std::max(uw - 2, 0));
            const int i1 = std::min(i + 1, uw - 1);
            const float fx = static_cast<float>(u - i);
            for (int j = 0; j < uh; ++j) {
                const Premul* row = low.data() + static_cast<size_t>(j) * static_cast<size_t>(uw);
                wide[static_cast<size_t>(j) * n + static_cast<size_t>(x - ux0)] = mixPremul(row[i], row[i1], fx);
            }
        }
    }
    // Each low row's columns that show at all (some channel at least half a level): beyond them the
    // resampled layer rounds to clear, and those pixels are left out.
    std::vector<RowSpan> showing(static_cast<size_t>(uh), RowSpan{0, -1});
    std::vector<int> lowColumn;
    if (hasUnder) {
        // Packing rounds by adding a half, so smaller values end as 0.
        constexpr float shows = 0.5f / 255;
        for (int j = 0; j < uh; ++j) {
            const Premul* row = low.data() + static_cast<size_t>(j) * static_cast<size_t>(uw);
            RowSpan& span = showing[static_cast<size_t>(j)];
            for (int x = 0; x < uw; ++x) {
                const Premul& p = row[x];
                if (p.r >= shows || p.g >= shows || p.b >= shows || p.a >= shows) {
                    if (span.to < span.from)
                        span.from = x;
                    span.to = x;
                }
            }
        }
        // The left neighbour of each column, found as above and kept in rising order for the
        // binary searches below.
        for (int x = ux0; x <= ux1; ++x) {
            const double u = std::clamp((m_deviceRect.left() + (x + 0.5) * per - left) / lowPer - 0.5, 0.0, uw - 1.0);
            lowColumn.push_back(std::min(static_cast<int>(u), std::max(uw - 2, 0)));
        }
    }
    const bool overUnder = hasUnder && blend == Blend::sourceOver;
    // The line is clear at the start of each row and cleared again after it.
    std::fill(lineData, lineData + w, zeroQuad());
    for (int y = y0; y <= y1; ++y) {
        const bool underRow = hasUnder && y >= uy0 && y <= uy1;
        const bool ownRow = hasOwn && y >= m_dirty.y0 && y <= m_dirty.y1;
        // Shifted so that the layer's own column numbers index the line; r0 and r1 below are
        // shifted by ux0 in the same way.
        Quad* __restrict acc = lineData - x0;
        // Starts as an empty span; if lo stays above hi, the row shows nothing.
        int lo = x1 + 1, hi = x0 - 1;
        if (underRow) {
            const double v = std::clamp((m_deviceRect.top() + (y + 0.5) * per - top) / lowPer - 0.5, 0.0, uh - 1.0);
            const int j = std::min(static_cast<int>(v), std::max(uh - 2, 0));
            const int j1 = std::min(j + 1, uh - 1);
            const float fy = static_cast<float>(v - j);
            const RowSpan a = showing[static_cast<size_t>(j)], b = showing[static_cast<size_t>(j1)];
            // Joins the showing spans of the two low rows. An empty span is passed over, as its
            // placeholder bounds would widen the result.
            const int from = a.to < a.from ? b.from : (b.to < b.from ? a.from : std::min(a.from, b.from));
            const int to = a.to < a.from ? b.to : (b.to < b.from ? a.to : std::max(a.to, b.to));
            if (from <= to) {
                // The columns whose two low neighbours reach the showing ones (the low columns rise with x).
                const auto first = std::lower_bound(lowColumn.begin(), lowColumn.end(), from - 1);
                const auto last = std::upper_bound(lowColumn.begin(), lowColumn.end(), to);
                const int cx0 = ux0 + static_cast<int>(first - lowColumn.begin());
                const int cx1 = ux0 + static_cast<int>(last - lowColumn.begin()) - 1;
                const size_t n = static_cast<size_t>(ux1 - ux0 + 1);
                const Premul* r0 = wide.data() + static_cast<size_t>(j) * n - ux0;
                const Premul* r1 = wide.data() + static_cast<size_t>(j1) * n - ux0;
                for (int x = cx0; x <= cx1; ++x)
                    acc[x] = lerp(load(r0[x]), load(r1[x]), fy);
                lo = std::min(lo, cx0), hi = std::max(hi, cx1);
            }
        }
        if (ownRow) {
            Premul* row = m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width);
            // Only the reached runs when they are known: the rest of the layer is clear.
            auto lay = [&](int from, int to) {
                if (from > to)
                    return;
                // Here acc holds the layer under, so this layer is laid on top of it; in the other
                // case the two are summed.
                if (overUnder)
                    for (int x = from; x <= to; ++x)
                        acc[x] = over(load(row[x]), acc[x]);
                else
                    for (int x = from; x <= to; ++x)
                        acc[x] = add(acc[x], load(row[x]));
                // Clearing in the same walk spares the destructor a second one.
                if (clearAfter)
                    std::fill(row + from, row + to + 1, Premul{});
                lo = std::min(lo, from), hi = std::max(hi, to);
            };
            if (!m_boxed)
                forMarked(m_store->reachedBlocks, y, false, [&](int from, int to) {
                    // A marked block can stick out of the dirty box, and without the cut its
                    // columns could fall outside the line buffer.
                    lay(std::max(from, m_dirty.x0), std::min(to, m_dirty.x1));
                });
            else
                lay(m_dirty.x0, m_dirty.x1);
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y - y0));
        if (lo > hi) {
            std::fill(out, out + w, 0u);
            continue;
        }
        std::fill(out, out + (lo - x0), 0u);
        std::fill(out + (hi - x0) + 1, out + w, 0u);
        int x = lo - x0;
        const int end = hi - x0 + 1;
#if defined(__SSE2__)
        for (; x + 4 <= end; x += 4)
            pack4(lineData + x, out + x);
#endif
        // Packs the last one to three pixels, or the whole span where there is no SSE.
        for (; x < end; ++x)
            out[x] = pack(lineData[x]);
        // Clearing just the used span is enough, as the rest of the line was not written.
        std::fill(lineData + (lo - x0), lineData + end, zeroQuad());
    }
    if (origin)
        *origin = QPoint(x0, y0);
    return image;
}

// Lays the layer on the target in the given mode, merged with the layer under it into a single
// image. The pixels are gone afterwards, so a layer can be composited once for each time it is
// drawn.
void RasterLayer::composite(QPainter& target, QPainter::CompositionMode mode, const RasterLayer* under)
{
    if (isEmpty())
        return;
    QPoint origin;
    const QImage image = this->image(&origin, under, mode == QPainter::CompositionMode_Plus ? Blend::plus : Blend::sourceOver,
                                     true);
    // The pixels are clear now, even if there was no image to draw, so the destructor can skip
    // them unless weights are pending.
    m_spent = true;
    if (image.isNull())
        return;
    const double perPixel = m_deviceRect.width() / m_width;
    const QRectF place(m_deviceRect.left() + origin.x() * perPixel, m_deviceRect.top() + origin.y() * perPixel,
                       image.width() * perPixel, image.height() * perPixel);
    target.save();
    // The painter's transform is already part of m_deviceRect and would otherwise apply twice. Its
    // opacity is set aside as well.
    target.resetTransform();
    target.setOpacity(1);
    target.setCompositionMode(mode);
    target.setRenderHint(QPainter::SmoothPixmapTransform);
    // One image pixel on each device pixel goes in strips: Qt hands fills of many lines to its thread
    // pool, which on one core only adds switches. Anything resampled goes whole (strips would show seams).
    const double ratio = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    // Strips need equal pixel sizes and a corner on a whole device pixel; otherwise drawing
    // resamples the image.
    if (std::abs(perPixel * ratio - 1) > 1e-9 || !whole(place.left() * ratio) || !whole(place.top() * ratio)) {
        target.drawImage(place, image);
        target.restore();
        return;
    }
    // An image of 100 rows is drawn in strips of 48, 48 and 4.
    constexpr int strip = 48;
    for (int top = 0; top < image.height(); top += strip) {
        const int rows = std::min(strip, image.height() - top);
        target.drawImage(QRectF(place.left(), place.top() + top * perPixel, place.width(), rows * perPixel), image,
                         QRectF(0, top, image.width(), rows));
    }
    target.restore();
}

} // namespace Vocarn
