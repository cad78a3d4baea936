#pragma once

#include "Vocarn/Render/CoverageStamp.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
    inline Premul at(float x, float y) const;
    // Table positions (0 ... 512) of pixels from..to of a row, as `at` finds them, several at a time.
    inline void positions(float y, int from, int to, float* out) const;
    // The colour at a table position.
    inline Premul atPosition(float position) const;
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
    ~RasterLayer();
    RasterLayer(const RasterLayer&) = delete;
    RasterLayer& operator=(const RasterLayer&) = delete;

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
    std::vector<Premul> sample(const ConicSource& source) const;
    // The same into a vector kept from frame to frame.
    void sample(const ConicSource& source, std::vector<Premul>& out) const;

    // Plus-blended strokes that share one source, in two steps: each stroke's coverage (self-overlaps
    // counted once) is weighted and summed, then the source is read once per pixel and added.
    void gather(const std::vector<QPointF>& points, bool closed, double width, double opacity);
    template <class Source>
    void addGathered(const Source& source);

    // Distance in layer pixels to one polyline, near enough to matter for lines up to maxWidth: many
    // passes over one line at different widths share it instead of stroking it again.
    struct Box {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;

        // The least box holding this one and `other`; when this one is empty (x1 < x0), `other`.
        Box joined(const Box& other) const
        {
            if (x1 < x0)
                return other;
            return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
        }
    };
    struct DistanceField {
        std::vector<float> distance;
        Box box;
    };
    DistanceField distanceField(const std::vector<QPointF>& points, bool closed, double maxWidth);
    // The same into a field kept from frame to frame.
    void distanceField(const std::vector<QPointF>& points, bool closed, double maxWidth, DistanceField& field);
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
            Premul* row = m_pixels + static_cast<size_t>(y * m_width);
            for (int x = field.box.x0; x <= field.box.x1; ++x) {
                const float v = edge - d[x];
                if (v <= 0)
                    continue;
                const float k = (v > 1 ? 1 : v) * scale;
                blendInto(row[x], source.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), k, blend);
            }
        }
        m_boxed = true;
        m_dirty = m_dirty.joined(field.box);
    }

    // Several plus-blended strokes of one field's line at once (adding is order-free): one scan instead of one per width.
    template <class Source>
    void addFieldStrokes(const DistanceField& field, const std::vector<std::pair<double, double>>& widthsAndOpacities,
                         const Source& source)
    {
        addFieldStrokes(std::vector<const DistanceField*>{&field}, {widthsAndOpacities}, source);
    }

    // The same for several lines, each with its own widths: their weights are summed first and the
    // source is added once.
    template <class Source>
    void addFieldStrokes(const std::vector<const DistanceField*>& fields,
                         const std::vector<std::vector<std::pair<double, double>>>& widthsAndOpacities, const Source& source)
    {
        Box box;
        for (const DistanceField* field : fields)
            if (!field->distance.empty() && field->box.x0 <= field->box.x1 && field->box.y0 <= field->box.y1)
                box = box.joined(field->box);
        if (box.x1 < box.x0)
            return;
        const int count = box.x1 - box.x0 + 1;
        m_weights.assign(static_cast<size_t>(count) * static_cast<size_t>(box.y1 - box.y0 + 1), 0.0f);
        std::vector<Pass> passes;
        bool any = false;
        for (size_t f = 0; f < fields.size() && f < widthsAndOpacities.size(); ++f) {
            const DistanceField& field = *fields[f];
            if (field.distance.empty())
                continue;
            passes.clear();
            for (const auto& [width, opacity] : widthsAndOpacities[f]) {
                if (!(width > 0) || !(opacity > 0))
                    continue;
                const float half = static_cast<float>(width * m_scale / 2);
                const bool thin = half < 0.5f;
                passes.push_back({thin ? 1.0f : half + 0.5f, (thin ? 2 * half : 1.0f) * static_cast<float>(std::min(opacity, 1.0))});
            }
            any = any || !passes.empty();
            const int n = field.box.x1 - field.box.x0 + 1;
            for (int y = field.box.y0; y <= field.box.y1; ++y) {
                const float* __restrict d = field.distance.data() + static_cast<size_t>(y * m_width + field.box.x0);
                float* __restrict weight = m_weights.data() + static_cast<size_t>((y - box.y0) * count + field.box.x0 - box.x0);
                // Up to eight passes at once with the weight kept in a register (added in the same order).
                for (size_t first = 0; first < passes.size(); first += 8) {
                    Pass group[8];
                    const size_t used = std::min<size_t>(8, passes.size() - first);
                    for (size_t k = 0; k < 8; ++k)
                        group[k] = k < used ? passes[first + k] : Pass{0, 0};
                    switch (used) {
                    case 1: addPasses<1>(group, d, weight, n); break;
                    case 2: addPasses<2>(group, d, weight, n); break;
                    case 3: addPasses<3>(group, d, weight, n); break;
                    case 4: addPasses<4>(group, d, weight, n); break;
                    case 5: addPasses<5>(group, d, weight, n); break;
                    case 6: addPasses<6>(group, d, weight, n); break;
                    case 7: addPasses<7>(group, d, weight, n); break;
                    default: addPasses<8>(group, d, weight, n); break;
                    }
                }
            }
        }
        if (!any)
            return;
        // A weight of 0 adds nothing, exactly.
        for (int y = box.y0; y <= box.y1; ++y) {
            const float* __restrict weight = m_weights.data() + static_cast<size_t>((y - box.y0) * count);
            Premul* __restrict row = m_pixels + static_cast<size_t>(y * m_width + box.x0);
            if constexpr (std::is_same_v<Source, TableSource>) {
                const Premul* __restrict s = source.data + static_cast<size_t>(y * source.width + box.x0);
                for (int i = 0; i < count; ++i) {
                    const float k = weight[i];
                    row[i] = {row[i].r + s[i].r * k, row[i].g + s[i].g * k, row[i].b + s[i].b * k, row[i].a + s[i].a * k};
                }
            } else {
                for (int i = 0; i < count; ++i) {
                    const Premul s = source.at(static_cast<float>(box.x0 + i) + 0.5f, static_cast<float>(y) + 0.5f);
                    const float k = weight[i];
                    row[i] = {row[i].r + s.r * k, row[i].g + s.g * k, row[i].b + s.b * k, row[i].a + s.a * k};
                }
            }
        }
        m_boxed = true;
        m_dirty = m_dirty.joined(box);
    }

    void blur(double radiusPoints);
    struct Pass {
        float edge, scale;
    };
    template <int count>
    static void addPasses(const Pass* passes, const float* __restrict d, float* __restrict weight, int n)
    {
        float edge[count], scale[count];
        for (int k = 0; k < count; ++k)
            edge[k] = passes[k].edge, scale[k] = passes[k].scale;
        int i = 0;
#if defined(__SSE2__)
        // Four pixels at a time, the same operations in the same order as below.
        __m128 e[count], s[count];
        for (int k = 0; k < count; ++k)
            e[k] = _mm_set1_ps(edge[k]), s[k] = _mm_set1_ps(scale[k]);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
        for (; i + 4 <= n; i += 4) {
            const __m128 distance = _mm_loadu_ps(d + i);
            __m128 w = _mm_loadu_ps(weight + i);
            for (int k = 0; k < count; ++k) {
                const __m128 v = _mm_min_ps(_mm_max_ps(_mm_sub_ps(e[k], distance), zero), one);
                w = _mm_add_ps(w, _mm_mul_ps(v, s[k]));
            }
            _mm_storeu_ps(weight + i, w);
        }
#endif
        for (; i < n; ++i) {
            float w = weight[i];
            for (int k = 0; k < count; ++k) {
                const float v = edge[k] - d[i];
                const float low = v > 0 ? v : 0;
                w += (low < 1 ? low : 1) * scale[k];
            }
            weight[i] = w;
        }
    }
    // Lays the layer over the painter's area with a composition mode (plus or source over). A coarser
    // layer `under` of the same painter goes beneath it in the same image, resampled as a smooth draw of
    // its own would be: one image to lay over the painter instead of two.
    // The layer is spent afterwards: its pixels are cleared as they are laid over.
    void composite(QPainter& target, QPainter::CompositionMode mode, const RasterLayer* under = nullptr);
    // The reached part of the layer (with the layer under), and where it starts in layer pixels.
    QImage toImage(QPoint* origin = nullptr, const RasterLayer* under = nullptr, Blend blend = Blend::plus) const;
    Premul pixel(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_width + x)]; }

private:
    void cover(const std::vector<QPointF>& points, bool closed, double width, bool roundEnds);
    template <class Source>
    void fill(const Source& source, double opacity, Blend blend);
    template <Blend blend, class Source>
    void fillWith(const Source& source, double opacity);
    void stampSegment(QPointF a, QPointF b, float half, bool buttA, bool buttB);
    // Hands each pixel x of [from, to] whose weight is above 0 to `lay(x, weight * scale)` and clears
    // its weight.
    template <class Lay>
    static void takeWeights(float* __restrict weights, int from, int to, float scale, Lay&& lay)
    {
        for (int x = from; x <= to; ++x) {
            float& w = weights[x];
            if (w <= 0)
                continue;
            const float k = w * scale;
            w = 0;
            lay(x, k);
        }
    }
    // The layer's pixels within `reach` of the segment from (ax, ay) to (bx, by); empty off the layer.
    Box segmentBox(float ax, float ay, float bx, float by, float reach) const;

    void thin(const std::vector<QPointF>& points, float half);
    void addRun(int y, int from, int to);
    void clearRuns();

    // The rows the current stroke's segments reached, in layer pixels.
    struct Run {
        int y, from, to;
    };
    // Rows are marked in blocks of 16 pixels: which blocks the strokes reached, which hold gathered weights.
    static constexpr int blockShift = 4;
    void mark(std::vector<unsigned char>& blocks, int y, int from, int to);
    // Calls f(from, to) for each stretch of marked blocks of row y (clipped to the layer) and unmarks them when asked.
    template <class F>
    void forMarked(std::vector<unsigned char>& blocks, int y, bool unmark, F&& f) const
    {
        unsigned char* row = blocks.data() + static_cast<size_t>(y) * static_cast<size_t>(m_blocksPerRow);
        for (int b = 0; b < m_blocksPerRow; ++b) {
            if (!row[b])
                continue;
            int e = b;
            while (e + 1 < m_blocksPerRow && row[e + 1])
                ++e;
            if (unmark)
                std::fill(row + b, row + e + 1, static_cast<unsigned char>(0));
            f(b << blockShift, std::min(((e + 1) << blockShift) - 1, m_width - 1));
            b = e;
        }
    }
    // Marks the current stroke's runs as reached.
    void touchRuns();
    // Buffers kept from frame to frame (per thread): the planes come back cleared.
    struct Store {
        std::vector<Premul> pixels;
        std::vector<float> coverage;
        std::vector<float> gathered;
        std::vector<unsigned char> gatheredBlocks;
        std::vector<unsigned char> reachedBlocks;
        std::vector<Premul> low;
        std::vector<Premul> wide;
        std::vector<int> lastRun;
        std::vector<Run> runs;
        std::vector<RowSpan> rowSpans;
        std::vector<float> weights;
        std::vector<float> positions;
        std::vector<QPointF> scratch;
        std::vector<QPointF> mapped;
    };
    static std::vector<std::unique_ptr<Store>>& storePool();
    static Store* acquire();
    static void release(Store* store);

    int m_width = 0;
    int m_height = 0;
    QTransform m_toLayer;
    QRectF m_deviceRect;
    double m_scale = 1;
    Store* m_store = nullptr;
    Premul* m_pixels = nullptr;
    float* m_coverage = nullptr;
    std::vector<Run>& m_runs;
    long long m_runArea = 0;
    std::vector<RowSpan>& m_rowSpans;
    std::vector<float>& m_weights;
    std::vector<float>& m_positions;
    Box m_union{0, 0, -1, -1};
    std::vector<QPointF>& m_scratch;
    std::vector<QPointF>& m_mapped;
    // The pixels any stroke reached: only these are blurred, converted and laid over.
    Box m_dirty;
    // Blurs and field strokes reach whole boxes; until one does, the reached runs are known exactly.
    bool m_boxed = false;
    int m_blocksPerRow = 0;
    // Composited: the pixel plane is clear again. Gathered weights not yet added still need clearing.
    bool m_spent = false;
    bool m_gatheredPending = false;
    QImage image(QPoint* origin, const RasterLayer* under, Blend blend, bool clearAfter);
};

template <class Source>
void RasterLayer::fill(const Source& source, double opacity, Blend blend)
{
    switch (blend) {
    case Blend::sourceOver:
        fillWith<Blend::sourceOver>(source, opacity);
        break;
    case Blend::plus:
        fillWith<Blend::plus>(source, opacity);
        break;
    case Blend::destinationOut:
        fillWith<Blend::destinationOut>(source, opacity);
        break;
    }
    touchRuns();
    clearRuns();
}

template <class Source>
void RasterLayer::addGathered(const Source& source)
{
    if (isEmpty())
        return;
    float* const gathered = m_store->gathered.data();
    for (int y = 0; y < m_height; ++y) {
        float* __restrict weight = gathered + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        Premul* __restrict pixels = m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        m_gatheredPending = false;
        forMarked(m_store->gatheredBlocks, y, true, [&](int from, int to) {
            if constexpr (std::is_same_v<Source, ConicSource>) {
                m_positions.resize(static_cast<size_t>(to - from + 1));
                source.positions(static_cast<float>(y) + 0.5f, from, to, m_positions.data());
                takeWeights(weight, from, to, 1, [&](int x, float k) {
                    blendInto(pixels[x], source.atPosition(m_positions[static_cast<size_t>(x - from)]), k, Blend::plus);
                });
            } else {
                takeWeights(weight, from, to, 1, [&](int x, float k) {
                    blendInto(pixels[x], source.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), k,
                              Blend::plus);
                });
            }
        });
    }
}

template <Blend blend, class Source>
void RasterLayer::fillWith(const Source& source, double opacity)
{
    const float o = static_cast<float>(std::min(opacity, 1.0));
    const bool paints = opacity > 0;
    auto run = [&](int y, int from, int to) {
        float* __restrict coverage = m_coverage + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        Premul* __restrict pixels = m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        if constexpr (std::is_same_v<Source, SolidSource>) {
            // One colour costs nothing to read: blend every pixel of the run, branch-free. Pixels without
            // coverage (k = 0) come out as they were.
            if (paints) {
                const Premul s = source.colour;
                for (int x = from; x <= to; ++x) {
                    const float k = coverage[x] * o;
                    coverage[x] = 0;
                    blendInto(pixels[x], s, k, blend);
                }
                return;
            }
        }
        if constexpr (std::is_same_v<Source, ConicSource>) {
            // The angles of a whole run at once, then the colours only where there is coverage.
            if (paints) {
                m_positions.resize(static_cast<size_t>(to - from + 1));
                source.positions(static_cast<float>(y) + 0.5f, from, to, m_positions.data());
                takeWeights(coverage, from, to, o, [&](int x, float k) {
                    blendInto(pixels[x], source.atPosition(m_positions[static_cast<size_t>(x - from)]), k, blend);
                });
                return;
            }
        }
        takeWeights(coverage, from, to, o, [&](int x, float k) {
            if (paints)
                blendInto(pixels[x], source.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), k, blend);
        });
    };
    // Wide lines overlap so much that one scan of their union is less.
    const long long unionArea = static_cast<long long>(m_union.x1 - m_union.x0 + 1) * (m_union.y1 - m_union.y0 + 1);
    if (m_runArea > unionArea) {
        for (int y = m_union.y0; y <= m_union.y1; ++y)
            run(y, m_union.x0, m_union.x1);
        return;
    }
    for (const Run& r : m_runs)
        run(r.y, r.from, r.to);
}

Premul premul(const QColor& colour, double alpha = 1);

// atan2 to about 1e-4 radians, plenty for a 512-step colour table.
inline float fastAtan2(float y, float x)
{
    const float ax = std::abs(x), ay = std::abs(y);
    const float big = std::max(ax, ay);
    if (big == 0)
        return 0;
    const float a = std::min(ax, ay) / big;
    const float s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax)
        r = 1.57079637f - r;
    if (x < 0)
        r = 3.14159274f - r;
    return y < 0 ? -r : r;
}

// Inline: the strokes read it once per pixel.
inline Premul ConicSource::at(float x, float y) const
{
    constexpr int n = static_cast<int>(std::tuple_size_v<decltype(table)>);
    float turn = (fastAtan2(y - cy, x - cx) - start) * static_cast<float>(0.5 / std::numbers::pi);
    turn -= std::floor(turn);
    return atPosition(turn * static_cast<float>(n));
}

inline void ConicSource::positions(float py, int from, int to, float* __restrict out) const
{
    constexpr int n = static_cast<int>(std::tuple_size_v<decltype(table)>);
    const float y = py - cy;
    const float ay = std::abs(y);
    // fastAtan2 and floor without branches: the same operations, chosen by selects.
    for (int x = from; x <= to; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - cx;
        const float ax = std::abs(dx);
        const float big = ax > ay ? ax : ay;
        const float small = ax < ay ? ax : ay;
        const float a = small / (big == 0 ? 1.0f : big);
        const float s = a * a;
        float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
        r = ay > ax ? 1.57079637f - r : r;
        r = dx < 0 ? 3.14159274f - r : r;
        r = y < 0 ? -r : r;
        r = big == 0 ? 0.0f : r;
        float turn = (r - start) * static_cast<float>(0.5 / std::numbers::pi);
        const float whole = static_cast<float>(static_cast<int>(turn));
        turn -= whole > turn ? whole - 1 : whole;
        out[x - from] = turn * static_cast<float>(n);
    }
}

inline Premul ConicSource::atPosition(float position) const
{
    constexpr int n = static_cast<int>(std::tuple_size_v<decltype(table)>);
    const int i = static_cast<int>(position);
    const float t = position - static_cast<float>(i);
    const Premul& a = table[static_cast<size_t>(i % n)];
    const Premul& b = table[static_cast<size_t>((i + 1) % n)];
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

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
