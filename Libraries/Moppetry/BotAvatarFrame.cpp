#include "Moppetry/BotAvatarFrame.h"

#include "Moppetry/BotAvatarInk.h"
#include "Moppetry/BotAvatarPalette.h"
#include "Moppetry/BotAvatarPlasticCap.h"
#include "Moppetry/CoverageRaster.h"
#include "Moppetry/ExtrusionSlices.h"
#include "Moppetry/OutlineCurves.h"
#include "Moppetry/OutlineFlattener.h"
#include "Moppetry/PlasticRig.h"

#include <QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <tuple>
#include <vector>

namespace Moppetry {

namespace {

double clampedCos(double c) {
    if (std::abs(c) < 0.22) return c < 0 ? -0.22 : 0.22;
    return c;
}

// The last slice of the run from slice k that is filled as one: with `merge`, the slices after it
// of the same class, otherwise k alone.
int runEnd(const int (&classes)[17], int k, bool merge) {
    int j = k;
    while (merge && j + 1 <= 16 && classes[j + 1] == classes[k]) ++j;
    return j;
}

// An offscreen layer in the painter's device pixels over the logical rectangle `bounds`.
struct Layer {
    QImage image;
    QRectF bounds;
    double dpr = 1;
    QTransform fromLogical; // painter logical coordinates (identity world) to layer pixels

    bool valid() const { return !image.isNull(); }

    static Layer around(QPainter& p, const PlasticRig& rig, const QPainterPath& outline) {
        Layer layer;
        const QRectF box = outline.controlPointRect();
        QRectF bounds;
        for (int k = 0; k <= 16; ++k) bounds |= (sliceTransform(rig, k) * rig.transform).mapRect(box);
        layer.bounds = bounds.adjusted(-2, -2, 2, 2);
        layer.dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(int(std::ceil(layer.bounds.width() * layer.dpr)), int(std::ceil(layer.bounds.height() * layer.dpr)));
        if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192) return layer;
        layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.image.fill(Qt::transparent);
        layer.fromLogical = QTransform::fromTranslate(-layer.bounds.x(), -layer.bounds.y()) *
                            QTransform::fromScale(layer.dpr, layer.dpr);
        return layer;
    }
};

// A radial ramp of one grey level (0 black, 1 white) whose opacity runs piecewise linearly through
// its stops (position along the radius, opacity), padded beyond both ends.
struct Glow {
    QPointF centre;
    double radius = 1;
    double grey = 0;
    std::array<std::pair<double, double>, 4> stops{};
    int stopCount = 0;

    double opacity(double t) const {
        if (t <= stops[0].first) return stops[0].second;
        for (int i = 1; i < stopCount; ++i) {
            const auto [t1, a1] = stops[size_t(i)];
            if (t <= t1) {
                const auto [t0, a0] = stops[size_t(i - 1)];
                return t1 > t0 ? a0 + (a1 - a0) * (t - t0) / (t1 - t0) : a1;
            }
        }
        return stops[size_t(stopCount - 1)].second;
    }
};

void drawGlows(QPainter& p, Layer& layer, const QTransform& avatar, const Glow& shade, const Glow& glow);

// x * a / 255 rounded, for 8-bit channels.
inline uint mul255(uint x, uint a) {
    const uint t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Scratch space of merged runs, kept per thread between frames so a frame does not allocate it.
// `coverage` is left fully transparent after every use. Space too large to be worth keeping is
// made for the one fill.
struct RunScratch {
    QImage coverage, colour;
    std::vector<uint16_t> sum;
};

RunScratch& runScratch(QSize size, RunScratch& oneOff) {
    thread_local RunScratch kept;
    constexpr int keepLimit = 1024;
    RunScratch* scratch = &kept;
    if (size.width() > keepLimit || size.height() > keepLimit) {
        scratch = &oneOff;
        size.setWidth((size.width() + 63) / 64 * 64);
    } else if (kept.coverage.width() < size.width() || kept.coverage.height() < size.height()) {
        // Grown in steps so a slowly growing avatar does not reallocate every frame.
        size = QSize(std::min(keepLimit, (std::max(size.width(), kept.coverage.width()) + 63) / 64 * 64),
                     std::min(keepLimit, (std::max(size.height(), kept.coverage.height()) + 63) / 64 * 64));
    } else {
        return kept;
    }
    scratch->coverage = QImage(size, QImage::Format_ARGB32_Premultiplied);
    scratch->coverage.fill(Qt::transparent);
    scratch->colour = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return *scratch;
}

// Adds the alpha of `count` pixels (a multiple of eight) to 16-bit sums. At most 17 copies are
// summed, so a sum never overflows.
void addCoverage(const QRgb* pixels, uint16_t* sums, int count) {
#if defined(__SSE2__)
    for (int x = 0; x < count; x += 8) {
        const __m128i low = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x)), 24);
        const __m128i high = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x + 4)), 24);
        __m128i* at = reinterpret_cast<__m128i*>(sums + x);
        _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), _mm_packs_epi32(low, high)));
    }
#else
    for (int x = 0; x < count; ++x) sums[x] = uint16_t(sums[x] + (pixels[x] >> 24));
#endif
}

// Fills, in one solid colour, the union of one outline placed by several transforms (into the
// target's pixels; the target's world transform maps those pixels onto its device) the way one
// nonzero-winding fill of all of them would. The rasteriser's cost grows with the square of the
// cells on a scanline, so one path of many overlapping copies costs several times as much as the
// copies on their own; instead each copy is rasterised alone and its coverage added up, and the
// sum, clamped at full coverage (which is the nonzero rule), colours an image composited once.
// Each copy keeps its own fill rule, so where subpaths of opposite orientation from different
// copies overlap (the mech's antenna stalk over another slice's ball) they no longer cancel into
// a speck of background.
// The outline's closed parts, each filled alone, when their union is the outline: under the
// non-zero rule that holds when every part turns the same way (no part cuts a hole). Rasterising
// overlapping parts one by one is much cheaper than one path with many crossings per row.
std::vector<QPainterPath> unionParts(const QPainterPath& outline) {
    if (outline.fillRule() != Qt::WindingFill) return {outline};
    std::vector<QPainterPath> parts;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo() || parts.empty()) {
            parts.emplace_back();
            parts.back().setFillRule(Qt::WindingFill);
            parts.back().moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            parts.back().lineTo(e.x, e.y);
        } else if (e.isCurveTo()) {
            const QPainterPath::Element c2 = outline.elementAt(i + 1), end = outline.elementAt(i + 2);
            parts.back().cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
        }
    }
    if (parts.size() < 2) return {outline};
    int turning = 0;
    for (const QPainterPath& part : parts) {
        const QList<QPolygonF> polygons = part.toSubpathPolygons();
        if (polygons.size() != 1) return {outline};
        double area = 0;
        const QPolygonF& polygon = polygons.front();
        for (qsizetype k = 0; k < polygon.size(); ++k) {
            const QPointF a = polygon[k], b = polygon[(k + 1) % polygon.size()];
            area += a.x() * b.y() - b.x() * a.y();
        }
        const int sign = area > 0 ? 1 : area < 0 ? -1 : 0;
        if (sign == 0 || (turning != 0 && sign != turning)) return {outline};
        turning = sign;
    }
    return parts;
}

void fillUnion(QPainter& target, const QSize& targetSize, const QPainterPath& outline,
               const std::vector<QTransform>& transforms, const QColor& colour) {
    const QRectF box = outline.controlPointRect();
    QRectF area;
    for (const QTransform& t : transforms) area |= t.mapRect(box);
    const QRect pixels = area.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), targetSize);
    if (pixels.isEmpty()) return;
    RunScratch oneOff;
    RunScratch& scratch = runScratch(pixels.size(), oneOff);
    const QRect local(QPoint(0, 0), pixels.size());
    const int width = local.width();
    uchar* const bits = scratch.coverage.bits();
    const qsizetype stride = scratch.coverage.bytesPerLine();
    scratch.sum.assign(size_t(stride / 4) * size_t(local.height()), 0);
    const QTransform shift = QTransform::fromTranslate(-pixels.x(), -pixels.y());
    QPainter cp(&scratch.coverage);
    cp.setRenderHint(QPainter::Antialiasing, true);
    cp.setPen(Qt::NoPen);
    const std::vector<QPainterPath> parts = unionParts(outline);
    for (const QTransform& t : transforms) {
        const QTransform placed = t * shift;
        cp.setWorldTransform(placed);
        for (const QPainterPath& part : parts) {
            cp.fillPath(part, Qt::white);
            // Opaque white over transparent leaves the coverage in every channel; take it and
            // clear. The scratch width is a multiple of 64, so whole blocks of eight pixels fit.
            const QRect touched = placed.mapRect(part.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1) & local;
            if (touched.isEmpty()) continue;
            const int first = touched.left() / 8 * 8, last = (touched.right() / 8 + 1) * 8;
            for (int y = touched.top(); y <= touched.bottom(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(bits + stride * y);
                uint16_t* sums = scratch.sum.data() + size_t(y) * size_t(stride / 4);
                addCoverage(row + first, sums + first, last - first);
                std::memset(row + first, 0, size_t(last - first) * sizeof(QRgb));
            }
        }
    }
    cp.end();

    const QRgb premultiplied = qPremultiply(colour.rgba());
    const uint cr = qRed(premultiplied), cg = qGreen(premultiplied), cb = qBlue(premultiplied),
               ca = qAlpha(premultiplied);
    for (int y = 0; y < local.height(); ++y) {
        const uint16_t* sums = scratch.sum.data() + size_t(y) * size_t(stride / 4);
        QRgb* out = reinterpret_cast<QRgb*>(scratch.colour.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint coverage = sums[x];
            out[x] = coverage >= 255 ? premultiplied
                     : coverage == 0 ? 0
                                     : qRgba(int(mul255(cr, coverage)), int(mul255(cg, coverage)),
                                             int(mul255(cb, coverage)), int(mul255(ca, coverage)));
        }
    }
    target.drawImage(pixels.topLeft(), scratch.colour, local);
}

// Whether the slices can be summed straight onto the target's pixels: into a layer always, onto
// the caller's painter when it maps logical units to pixels by its device scale alone and
// composites over. Gives the map from the painter's world (identity) to pixels and the pixel size.
bool onPixelGrid(QPainter& target, const Layer& layer, QTransform& pixels, QSize& size) {
    if (layer.valid()) {
        pixels = QTransform();
        size = layer.image.size();
        return true;
    }
    return painterOnPixelGrid(target, pixels, size);
}

// Space for slices drawn through the coverage raster, kept per thread between frames. `colour`
// is cleared over the part each use takes.
struct GridScratch {
    CoverageRaster raster;
    QImage colour;
    std::vector<uint8_t> levels;
};

// Draws all slices of a pass through the coverage raster when every shading is a solid colour
// and the slices land on a pixel grid (the layer's, or the painter's at its device scale): each
// run's copies are summed as edges into one raster, which costs the length of their outlines
// where the painter's fills cost more with every outline crossing a row, and is blended back to
// front into the layer or into one image composited once. The outline's parts must all turn the
// same way, so that sums are unions, and the painter must draw at full opacity, so that one
// composite equals the slices drawn one by one. Returns false, having drawn nothing, otherwise.
bool drawSlicesOnGrid(QPainter& p, Layer& layer, const QPainterPath& outline, const PlasticRig& rig,
                      const QTransform& base, const QBrush (&shadings)[17], const int (&classes)[17], bool merge,
                      int& fills) {
    for (const QBrush& shading : shadings)
        if (shading.style() != Qt::SolidPattern) return false;
    if (!layer.valid() && p.opacity() != 1) return false;
    QTransform pixels;
    QSize pixelSize;
    if (!onPixelGrid(p, layer, pixels, pixelSize)) return false;
    QTransform placements[17];
    QRectF area;
    const QRectF box = outline.controlPointRect();
    for (int k = 0; k <= 16; ++k) {
        placements[k] = sliceTransform(rig, k) * base * pixels;
        if (placements[k].type() == QTransform::TxProject) return false;
        area |= placements[k].mapRect(box);
    }
    constexpr int sizeLimit = 4096;
    if (!(area.width() < sizeLimit && area.height() < sizeLimit)) return false;
    const QRect region = area.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), pixelSize);
    // One lookup of the outline's kept curves for the whole extrusion: every slice draws it.
    OutlineCurves& curves = outlineCurves(outline);
    if (!curves.turnsOneWay(outline)) return false;
    if (region.isEmpty()) {
        for (int k = 0; k <= 16; ++fills) k = runEnd(classes, k, merge) + 1;
        return true;
    }

    thread_local GridScratch scratch;
    CoverageRaster& raster = scratch.raster;
    raster.reset(region.width(), region.height());
    scratch.levels.resize(size_t(raster.rowCapacity()));
    QImage* image = &layer.image;
    QPoint origin = region.topLeft();
    if (!layer.valid()) {
        clearScratch(scratch.colour, region.size());
        image = &scratch.colour;
        origin = QPoint(0, 0);
    }
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    const QTransform shift = QTransform::fromTranslate(-region.x(), -region.y());

    int k = 0;
    while (k <= 16) {
        const int j = runEnd(classes, k, merge);
        raster.reset(region.width(), region.height());
        for (int n = k; n <= j; ++n) addOutline(raster, curves, placements[n] * shift);
        const QRgb colour = qPremultiply(shadings[k].color().rgba());
        const uint alpha = qAlpha(colour);
        for (int y = raster.firstRow(); y <= raster.lastRow(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + stride * (origin.y() + y)) + origin.x();
            raster.takeRow(
                y, scratch.levels.data(),
                [&](int x, int count, const uint8_t* levels) {
                    for (int end = x + count; x < end; ++x) {
                        const uint c = levels[x];
                        if (c == 0) continue;
                        if (c == 255 && alpha == 255) {
                            row[x] = colour;
                        } else {
                            const QRgb source = c == 255 ? colour : byteMul(colour, c);
                            row[x] = source + byteMul(row[x], 255 - qAlpha(source));
                        }
                    }
                },
                [&](int x, int count, uint8_t c) {
                    if (c == 255 && alpha == 255) {
                        std::fill_n(row + x, count, colour);
                        return;
                    }
                    const QRgb source = c == 255 ? colour : byteMul(colour, c);
                    for (int end = x + count; x < end; ++x) row[x] = source + byteMul(row[x], 255 - qAlpha(source));
                });
        }
        ++fills;
        k = j + 1;
    }

    if (!layer.valid()) {
        p.save();
        p.setWorldTransform(pixels.inverted());
        p.drawImage(region.topLeft(), scratch.colour, QRect(QPoint(0, 0), region.size()));
        p.restore();
    }
    return true;
}

// One outline extruded into slices, back to front. Returns the number of fills.
int extrusionPass(QPainter& p, const QPainterPath& outline, double D, const PlasticRig& view, BotAvatarPalette& P,
                  const BotAvatarDrawConfig& cfg, PlasticState& st, const std::string& key, bool& plasticDrew) {
    plasticDrew = false;
    PlasticRig rig = view;
    rig.depthUnits = D;
    rig.still = cfg.still;
    QBrush side = P.nearS, top = P.baseS;
    bool smooth = false;
    switch (cfg.shading) {
    case BotAvatarShading::plastic: {
        const BotAvatarMaterial mat{cfg.shadow, cfg.highlight, cfg.spread, cfg.rim};
        if (drawPlasticCap(p, outline, key, rig, st, P.base, mat, cfg.sides != BotAvatarSides::vector)) {
            plasticDrew = true;
            p.setWorldTransform(rig.transform);
            return 0;
        }
        smooth = true;
        break;
    }
    case BotAvatarShading::crisp:
        std::tie(side, top) = P.crisp(rig.lightX, rig.lightY);
        break;
    case BotAvatarShading::smooth: smooth = true; break;
    case BotAvatarShading::flat: break;
    }

    QBrush shadings[17];
    int classes[17];
    for (int k = 0; k <= 16; ++k) {
        const double t = k / 16.0;
        if (smooth) {
            shadings[k] = P.smoothMix[size_t(k)];
            classes[k] = t >= 0.5 ? 100 : k;
        } else if (k == 16) {
            shadings[k] = top;
            classes[k] = 16;
        } else if (t > 0.6) {
            shadings[k] = side;
            classes[k] = 200;
        } else {
            shadings[k] = P.crispMix[size_t(k)] ? *P.crispMix[size_t(k)] : side;
            classes[k] = k;
        }
    }

    // The smooth finish draws its slices into a layer at device resolution: the layer's coverage is
    // then the silhouette (the union of the drawn slices) that the glows are clipped to.
    Layer layer;
    if (smooth) layer = Layer::around(p, rig, outline);
    const QTransform base = layer.valid() ? rig.transform * layer.fromLogical : rig.transform;
    const bool merge = cfg.sides != BotAvatarSides::vector;
    int fills = 0;
    const bool onGrid = drawSlicesOnGrid(p, layer, outline, rig, base, shadings, classes, merge, fills);
    QPainter layerPainter;
    if (!onGrid && layer.valid()) {
        layerPainter.begin(&layer.image);
        layerPainter.setRenderHint(QPainter::Antialiasing, true);
    }
    QPainter& target = layer.valid() ? layerPainter : p;
    if (!onGrid) target.setPen(Qt::NoPen);
    int k = onGrid ? 17 : 0;
    while (k <= 16) {
        const int j = runEnd(classes, k, merge);
        // Same-coloured slices merge into one fill: the union of their outlines. On a pixel grid
        // the copies are summed (see fillUnion); otherwise they form one path (see fillSlices).
        QTransform pixels;
        QSize pixelSize;
        if (j != k && shadings[k].style() == Qt::SolidPattern && onPixelGrid(target, layer, pixels, pixelSize)) {
            std::vector<QTransform> placements;
            placements.reserve(size_t(j - k + 1));
            for (int n = k; n <= j; ++n) placements.push_back(sliceTransform(rig, n) * base * pixels);
            target.save();
            target.setWorldTransform(pixels.inverted());
            fillUnion(target, pixelSize, outline, placements, shadings[k].color());
            target.restore();
        } else {
            fillSlices(target, outline, rig, k, j, base, shadings[k]);
        }
        ++fills;
        k = j + 1;
    }
    p.setWorldTransform(rig.transform);
    if (layerPainter.isActive()) layerPainter.end();

    if (smooth) {
        const double a = std::min(0.34 * cfg.shadow, 1.0);
        // Concentric circles from 4 to 84 spread: one ramp of radius 84 spread with its stops moved
        // outward, the inner disc padded with the first stop.
        const double r0 = 4 * cfg.spread, r1 = 84 * cfg.spread;
        auto at = [&](double t) { return (r0 + t * (r1 - r0)) / r1; };
        Glow shade;
        shade.centre = QPointF(-45 * rig.lightX, -45 * rig.lightY);
        shade.radius = r1;
        shade.grey = 0;
        shade.stops = {{{0, a}, {at(0), a}, {at(0.5), 0.35 * a}, {1, 0}}};
        shade.stopCount = 4;
        const double h = std::min(0.22 * cfg.highlight, 1.0);
        Glow glow;
        glow.centre = QPointF(37 * rig.lightX, 37 * rig.lightY);
        glow.radius = 62 * cfg.spread;
        glow.grey = 1;
        glow.stops = {{{0, h}, {0.6, 0.23 * h}, {1, 0}, {1, 0}}};
        glow.stopCount = 3;
        if (layer.valid()) drawGlows(p, layer, rig.transform, shade, glow);
        fills += 2;
    }
    return fills;
}

// A glow ready for drawing: its opacity as 8-bit levels in `rampSteps` steps of the radius, as
// gradient fills sample their colour tables; past the radius the last stop holds.
constexpr int rampSteps = 1024;
struct Ramp {
    float cx, cy, inverseRadius;
    uint grey;
    std::array<uint8_t, rampSteps + 1> level;
};

// The level indices of both ramps for the `count` pixels of a row whose first pixel centre is at
// (x, y) in ramp units and whose next pixels step by (dx, dy); two per pixel, interleaved. `out`
// holds `count` rounded up to four pixels.
void rampIndices(const std::array<Ramp, 2>& ramps, float x, float y, float dx, float dy, int count, int* out) {
#if defined(__SSE2__)
    const __m128 steps = _mm_set1_ps(float(rampSteps)), half = _mm_set1_ps(0.5f), top = _mm_set1_ps(float(rampSteps));
    for (int i = 0; i < count; i += 4) {
        const __m128 n = _mm_setr_ps(float(i), float(i + 1), float(i + 2), float(i + 3));
        const __m128 ax = _mm_add_ps(_mm_set1_ps(x), _mm_mul_ps(_mm_set1_ps(dx), n));
        const __m128 ay = _mm_add_ps(_mm_set1_ps(y), _mm_mul_ps(_mm_set1_ps(dy), n));
        alignas(16) int idx[2][4];
        for (size_t g = 0; g < 2; ++g) {
            const Ramp& ramp = ramps[g];
            const __m128 ex = _mm_sub_ps(ax, _mm_set1_ps(ramp.cx)), ey = _mm_sub_ps(ay, _mm_set1_ps(ramp.cy));
            const __m128 t = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey))),
                                        _mm_set1_ps(ramp.inverseRadius));
            const __m128 at = _mm_min_ps(_mm_add_ps(_mm_mul_ps(t, steps), half), top);
            _mm_store_si128(reinterpret_cast<__m128i*>(idx[g]), _mm_cvttps_epi32(at));
        }
        for (int k = 0; k < 4; ++k) {
            out[(i + k) * 2] = idx[0][k];
            out[(i + k) * 2 + 1] = idx[1][k];
        }
    }
#else
    for (int i = 0; i < count; ++i) {
        const float ax = x + dx * float(i), ay = y + dy * float(i);
        for (size_t g = 0; g < 2; ++g) {
            const Ramp& ramp = ramps[g];
            const float ex = ax - ramp.cx, ey = ay - ramp.cy;
            const float t = std::sqrt(ex * ex + ey * ey) * ramp.inverseRadius;
            out[i * 2 + int(g)] = int(std::min(t * float(rampSteps) + 0.5f, float(rampSteps)));
        }
    }
#endif
}

// Composites a layer at its place. The layer lies on the device's pixel grid up to a fraction of a
// pixel, which image drawing rounds away; when the painter maps logical units to device pixels by
// the layer's scale alone, the layer is drawn as device pixels at that rounded place, which draws
// the same but lets the image go straight onto the device rather than through the transformed
// image path (which hands its rows to worker threads: on one core mostly waiting).
void compositeLayer(QPainter& p, Layer& layer) {
    p.save();
    p.setWorldTransform(QTransform());
    const QTransform device = p.deviceTransform();
    if (device.type() <= QTransform::TxScale && device.m11() == layer.dpr && device.m22() == layer.dpr) {
        const QPointF at = device.map(layer.bounds.topLeft());
        p.setWorldTransform(device.inverted());
        layer.image.setDevicePixelRatio(1);
        p.drawImage(QPointF(qRound(at.x()), qRound(at.y())), layer.image);
    } else {
        layer.image.setDevicePixelRatio(layer.dpr);
        p.drawImage(layer.bounds.topLeft(), layer.image);
    }
    p.restore();
}

// The body of the smooth finish and its two glows, clipped to the body's silhouette. Both glows
// go straight into the body layer in source-atop mode, which keeps the layer's coverage: for the
// light that is "over, clipped"; for the shade, whose colour is black, source-atop darkens a pixel
// by the shade's opacity exactly as multiply does. Then the layer is composited once. This equals
// clipping the glows to the union of the slices, with antialiased edges, without rasterising that
// union a second time. The ramps are evaluated here at each covered pixel's centre, in one pass
// for both, rather than as two gradient fills over the whole layer: only covered pixels change,
// and the gradient fills cost several times as much.
void drawGlows(QPainter& p, Layer& layer, const QTransform& avatar, const Glow& shade, const Glow& glow) {
    bool invertible = false;
    const QTransform toAvatar = (avatar * layer.fromLogical).inverted(&invertible);
    if (invertible) {
        std::array<Ramp, 2> ramps;
        const Glow* glows[2] = {&shade, &glow};
        for (size_t g = 0; g < 2; ++g) {
            const Glow& source = *glows[g];
            Ramp& ramp = ramps[g];
            ramp.cx = float(source.centre.x());
            ramp.cy = float(source.centre.y());
            ramp.inverseRadius = source.radius > 0 ? float(1 / source.radius) : 0.0f;
            ramp.grey = uint(std::clamp(source.grey, 0.0, 1.0) * 255 + 0.5);
            for (int i = 0; i <= rampSteps; ++i) {
                const double opacity = source.opacity(double(i) / rampSteps);
                ramp.level[size_t(i)] = std::isfinite(opacity) ? uint8_t(std::clamp(opacity, 0.0, 1.0) * 255 + 0.5) : 0;
            }
        }
        // Both glows covered the square of +-120 units around the avatar centre.
        constexpr float reach = 120;
        const float m11 = float(toAvatar.m11()), m12 = float(toAvatar.m12());
        QImage& image = layer.image;
        const int width = image.width();
        std::vector<int> index(size_t(width + 3) / 4 * 4 * 2);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const double py = y + 0.5;
            const float rowX = float(toAvatar.m21() * py + toAvatar.dx() + toAvatar.m11() * 0.5);
            const float rowY = float(toAvatar.m12() * 0.5 + toAvatar.m22() * py + toAvatar.dy());
            rampIndices(ramps, rowX, rowY, m11, m12, width, index.data());
            for (int x = 0; x < width; ++x) {
                QRgb d = row[x];
                const uint da = qAlpha(d);
                if (da == 0) continue;
                const float ax = rowX + m11 * float(x), ay = rowY + m12 * float(x);
                if (std::abs(ax) > reach || std::abs(ay) > reach) continue;
                // Source atop, twice: each ramp adds its grey times the layer's alpha and keeps the
                // layer by its transparency; the alpha stays the layer's. Folded into one step.
                const uint shadeLevel = ramps[0].level[size_t(index[size_t(x) * 2])];
                const uint glowLevel = ramps[1].level[size_t(index[size_t(x) * 2 + 1])];
                const uint glowKeep = 255 - glowLevel;
                const uint keep = mul255(255 - shadeLevel, glowKeep);
                const uint lit = mul255(mul255(mul255(ramps[0].grey, shadeLevel), da), glowKeep) +
                                 mul255(mul255(ramps[1].grey, glowLevel), da);
                const uint r = std::min(lit + mul255(qRed(d), keep), da);
                const uint gr = std::min(lit + mul255(qGreen(d), keep), da);
                const uint b = std::min(lit + mul255(qBlue(d), keep), da);
                row[x] = qRgba(int(r), int(gr), int(b), int(da));
            }
        }
    }
    compositeLayer(p, layer);
}

} // namespace

QTransform botAvatarTransform(double box, const BotAvatarPose& pose) {
    const double R = box / 100;
    const double cr = std::cos(pose.roll), sr = std::sin(pose.roll);
    const double a = cr * R * pose.sx, b = sr * R * pose.sx, c = -sr * R * pose.sy, d = cr * R * pose.sy;
    const double tx = box * BOT_AVATAR_OVERSCAN * 0.5 + R * pose.x - sr * R * 50 * (1 - pose.sy);
    const double ty = box * BOT_AVATAR_OVERSCAN * 0.5 + box * BOT_AVATAR_RISE + R * pose.y + cr * R * 50 * (1 - pose.sy);
    return QTransform(a, b, c, d, tx, ty);
}

BotAvatarFrameReport drawBotAvatarFrame(QPainter& p, double box, const BotAvatarPose& pose,
                                        const BotAvatarDrawConfig& cfg, BotAvatarRenderState& state) {
    BotAvatarFrameReport report;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);

    PlasticRig s;
    s.rimScale = 1 + cfg.rim * (0.9 - 1);
    const double L = cfg.light * std::numbers::pi / 180;
    s.lightX = std::sin(L);
    s.lightY = -std::cos(L);
    auto P = palette(cfg.color, cfg.shadow, cfg.highlight);
    s.cosYaw = clampedCos(std::cos(pose.yaw));
    s.cosPitch = clampedCos(std::cos(pose.pitch));
    s.sinYaw = std::sin(pose.yaw);
    s.sinPitch = std::sin(pose.pitch);
    s.facing = std::cos(pose.yaw) * std::cos(pose.pitch);
    s.transform = botAvatarTransform(box, pose) * p.worldTransform();
    s.pixels = box * cfg.scale;

    drawWhirl(p, pose, cfg.color, s.lightX, s.lightY, false, cfg.whirl, s.transform);

    state.bodyKey = cfg.typeKey;
    state.partsKey = cfg.parts ? cfg.typeKey + ":parts" : std::string();
    if (cfg.parts) {
        bool drew = false;
        report.partsFills = extrusionPass(p, *cfg.parts, 15 * cfg.depth * cfg.partsDepth, s, *P, cfg, state.parts,
                                          state.partsKey, drew);
    }
    if (cfg.path) {
        report.bodyFills = extrusionPass(p, *cfg.path, 15 * cfg.depth, s, *P, cfg, state.body, state.bodyKey,
                                         report.plasticBody);
    }

    if (s.facing > -0.2) {
        p.save();
        const QTransform faceTransform(cfg.faceScale, 0, 0, cfg.faceScale, cfg.faceX - 50, cfg.faceY - 50);
        p.setWorldTransform(faceTransform * s.transform);
        if (report.plasticBody) p.setOpacity(p.opacity() * 0.93);
        drawFace(p, pose, cfg);
        p.restore();
        report.faceDrawn = true;
    }

    drawWhirl(p, pose, cfg.color, s.lightX, s.lightY, true, cfg.whirl, s.transform);
    p.setWorldTransform(s.transform);
    return report;
}

} // namespace Moppetry
