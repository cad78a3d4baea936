/*
 * Turns painter paths into snapped polygons for the coverage raster, and prepares the scratch
 * image and pixel transform for drawing straight onto device pixels. A path is looked up by
 * content in a short per-thread list whose entries hold its flattened cubics. Its elements are
 * then walked in order, mapped to pixels and gathered into a part, which goes to the raster when
 * the next part starts or the path ends.
 */
#include "Moppetry/OutlineFlattener.h"

#include "Moppetry/OutlineCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Moppetry {

namespace {

// The scale a flatness in pixels is divided by to judge it in outline units: the longer of the
// transform's axes, read along rows or columns, whichever pair differs more.
double flatteningScale(const QTransform& m) {
    const double columnX = m.m11() * m.m11() + m.m21() * m.m21(), columnY = m.m12() * m.m12() + m.m22() * m.m22();
    const double rowX = m.m11() * m.m11() + m.m12() * m.m12(), rowY = m.m21() * m.m21() + m.m22() * m.m22();
    // With m11 = m12 = 2, m21 = -1, m22 = 1 both columns give 5 but the rows give 8 and 2, so the
    // rows decide and the scale is sqrt(8).
    if (std::abs(columnX - columnY) > std::abs(rowX - rowY)) return std::sqrt(std::max(columnX, columnY));
    return std::sqrt(std::max(rowX, rowY));
}

} // namespace

// Kept the one used last first.
OutlineCurves& outlineCurves(const QPainterPath& outline) {
    thread_local std::vector<std::unique_ptr<OutlineCurves>> kept;
    constexpr std::size_t keptLimit = 8;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i]->isOf(outline)) continue;
        // Rotating moves only the unique_ptrs, so references to the curves stay good until their
        // entry is dropped from the end.
        std::rotate(kept.begin(), kept.begin() + std::ptrdiff_t(i), kept.begin() + std::ptrdiff_t(i) + 1);
        return *kept.front();
    }
    if (kept.size() == keptLimit) kept.pop_back();
    kept.insert(kept.begin(), std::make_unique<OutlineCurves>(outline));
    return *kept.front();
}

bool outlineTurnsOneWay(const QPainterPath& outline) { return outlineCurves(outline).turnsOneWay(outline); }

void addOutline(CoverageRaster& raster, const QPainterPath& outline, const QTransform& toPixels) {
    addOutline(raster, outlineCurves(outline), toPixels);
}

void addOutline(CoverageRaster& raster, OutlineCurves& curves, const QTransform& toPixels) {
    // A scale of 2 gives 0.125 outline units; the lower bound avoids dividing by zero when the
    // transform collapses.
    const double flatness = 0.25 / std::max(flatteningScale(toPixels), 1e-9);
    // Each closed part's points in pixels, snapped, handed to the raster whole.
    thread_local std::vector<double> part;
    part.clear();
    const double m11 = toPixels.m11(), m12 = toPixels.m12(), m21 = toPixels.m21(), m22 = toPixels.m22(),
                 dx = toPixels.dx(), dy = toPixels.dy();
    const bool projective = toPixels.type() == QTransform::TxProject;
    // Rounds to the nearest 1/64: 1.01 becomes floor(65.14) / 64 = 1.015625.
    auto snap = [](double v) { return std::floor(v * 64 + 0.5) / 64; };
    auto to = [&](double x, double y) {
        double px, py;
        if (projective) {
            toPixels.map(x, y, &px, &py);
        } else {
            px = m11 * x + m21 * y + dx;
            py = m12 * x + m22 * y + dy;
        }
        part.push_back(snap(px));
        part.push_back(snap(py));
    };
    auto close = [&] {
        raster.addPolygon(part.data(), int(part.size() / 2));
        part.clear();
    };
    const std::vector<QPainterPath::Element>& elements = curves.elements();
    const int count = int(elements.size());
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = elements[std::size_t(i)];
        if (e.isMoveTo()) {
            close();
            to(e.x, e.y);
        } else if (e.isLineTo()) {
            to(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < count) {
            // These points leave out the cubic's start, which the element before it has already
            // added.
            const std::vector<double>& points = curves.cubicAt(i).points(flatness);
            for (std::size_t k = 0; k < points.size(); k += 2) to(points[k], points[k + 1]);
            i += 2;
        }
    }
    close();
}

void clearScratch(QImage& image, QSize size) {
    if (image.width() < size.width() || image.height() < size.height()) {
        // Rounds up to a multiple of 64, so 130 becomes 192; neither side shrinks when the other
        // has to grow.
        image = QImage((std::max(size.width(), image.width()) + 63) / 64 * 64,
                       (std::max(size.height(), image.height()) + 63) / 64 * 64, QImage::Format_ARGB32_Premultiplied);
    }
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Pixels outside `size` keep whatever was drawn there before.
    for (int y = 0; y < size.height(); ++y) std::memset(bits + stride * y, 0, size_t(size.width()) * sizeof(QRgb));
}

bool painterOnPixelGrid(QPainter& target, QTransform& pixels, QSize& size, bool anyPlacement) {
    if (target.compositionMode() != QPainter::CompositionMode_SourceOver || !target.device()) return false;
    const QTransform world = target.worldTransform();
    // deviceTransform() includes the world transform, so that is set to identity for the reading
    // and then put back.
    target.setWorldTransform(QTransform());
    const QTransform device = target.deviceTransform();
    target.setWorldTransform(world);
    const double dpr = target.device()->devicePixelRatioF();
    if (anyPlacement) {
        // A widget rendered into a scaled painter: the device's pixels are where its corner lands.
        if (device.type() == QTransform::TxProject || !device.isInvertible()) return false;
        const QRectF corner = device.mapRect(QRectF(0, 0, target.device()->width(), target.device()->height()));
        pixels = device;
        // Measured from the pixel origin, so an offset counts: 100 units at scale 2, shifted by
        // 10, give 210.
        size = QSize(int(std::ceil(corner.right())), int(std::ceil(corner.bottom())));
        return !size.isEmpty();
    }
    // Translation ranks below TxScale and passes; rotation, shear and any scale other than the
    // device's own are refused.
    if (device.type() > QTransform::TxScale || device.m11() != dpr || device.m22() != dpr) return false;
    pixels = device;
    size = QSize(int(std::ceil(target.device()->width() * dpr)), int(std::ceil(target.device()->height() * dpr)));
    return true;
}

} // namespace Moppetry
