#include "Moppetry/OutlineFlattener.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Moppetry {

namespace {

struct Cubic {
    double x1, y1, x2, y2, x3, y3, x4, y4;
};

// The scale a flatness in pixels is divided by to judge it in outline units: the longer of the
// transform's axes, read along rows or columns, whichever pair differs more.
double flatteningScale(const QTransform& m) {
    const double columnX = m.m11() * m.m11() + m.m21() * m.m21(), columnY = m.m12() * m.m12() + m.m22() * m.m22();
    const double rowX = m.m11() * m.m11() + m.m12() * m.m12(), rowY = m.m21() * m.m21() + m.m22() * m.m22();
    if (std::abs(columnX - columnY) > std::abs(rowX - rowY)) return std::sqrt(std::max(columnX, columnY));
    return std::sqrt(std::max(rowX, rowY));
}

// Splits a cubic in halves until both control points lie within `flatness` of the chord (in a
// measure scaled by the chord's length), at most nine times, and emits the end of each piece.
template <typename Emit>
void flattenCubic(const Cubic& curve, double flatness, Emit&& out) {
    Cubic stack[10];
    int levels[10];
    stack[0] = curve;
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        const Cubic& b = stack[top];
        const double dy = b.y4 - b.y1, dx = b.x4 - b.x1;
        double length = std::abs(dx) + std::abs(dy), spread;
        if (length > 1) {
            spread = std::abs(dx * (b.y1 - b.y2) - dy * (b.x1 - b.x2)) + std::abs(dx * (b.y1 - b.y3) - dy * (b.x1 - b.x3));
        } else {
            spread = std::abs(b.x1 - b.x2) + std::abs(b.y1 - b.y2) + std::abs(b.x1 - b.x3) + std::abs(b.y1 - b.y3);
            length = 1;
        }
        if (spread < flatness * length || levels[top] == 0) {
            out(b.x4, b.y4);
            --top;
            continue;
        }
        const Cubic o = b;
        const double cx = (o.x2 + o.x3) * 0.5, cy = (o.y2 + o.y3) * 0.5;
        Cubic first, second;
        first.x1 = o.x1;
        first.y1 = o.y1;
        first.x2 = (o.x1 + o.x2) * 0.5;
        first.y2 = (o.y1 + o.y2) * 0.5;
        second.x4 = o.x4;
        second.y4 = o.y4;
        second.x3 = (o.x3 + o.x4) * 0.5;
        second.y3 = (o.y3 + o.y4) * 0.5;
        first.x3 = (first.x2 + cx) * 0.5;
        first.y3 = (first.y2 + cy) * 0.5;
        second.x2 = (second.x3 + cx) * 0.5;
        second.y2 = (second.y3 + cy) * 0.5;
        first.x4 = second.x1 = (first.x3 + second.x2) * 0.5;
        first.y4 = second.y1 = (first.y3 + second.y2) * 0.5;
        // The first half goes on top, so points come out in order.
        stack[top] = second;
        stack[top + 1] = first;
        levels[top + 1] = --levels[top];
        ++top;
    }
}

} // namespace

bool outlineTurnsOneWay(const QPainterPath& outline) {
    if (outline.fillRule() != Qt::WindingFill) return false;
    int turning = 0;
    for (const QPolygonF& polygon : outline.toSubpathPolygons()) {
        double area = 0;
        for (qsizetype k = 0; k < polygon.size(); ++k) {
            const QPointF a = polygon[k], b = polygon[(k + 1) % polygon.size()];
            area += a.x() * b.y() - b.x() * a.y();
        }
        const int sign = area > 0 ? 1 : area < 0 ? -1 : 0;
        if (sign == 0 || (turning != 0 && sign != turning)) return false;
        turning = sign;
    }
    return turning != 0;
}

void addOutline(CoverageRaster& raster, const QPainterPath& outline, const QTransform& toPixels) {
    const double flatness = 0.25 / std::max(flatteningScale(toPixels), 1e-9);
    bool open = false;
    double startX = 0, startY = 0, lastX = 0, lastY = 0; // pixels, snapped
    double pathX = 0, pathY = 0;                         // the last point in outline units
    const double m11 = toPixels.m11(), m12 = toPixels.m12(), m21 = toPixels.m21(), m22 = toPixels.m22(),
                 dx = toPixels.dx(), dy = toPixels.dy();
    const bool projective = toPixels.type() == QTransform::TxProject;
    auto snap = [](double v) { return std::floor(v * 64 + 0.5) / 64; };
    auto place = [&](double x, double y, double& px, double& py) {
        if (projective) {
            toPixels.map(x, y, &px, &py);
        } else {
            px = m11 * x + m21 * y + dx;
            py = m12 * x + m22 * y + dy;
        }
        px = snap(px);
        py = snap(py);
    };
    auto to = [&](double x, double y) {
        double px, py;
        place(x, y, px, py);
        raster.addEdge(lastX, lastY, px, py);
        lastX = px;
        lastY = py;
    };
    auto close = [&] {
        if (open) raster.addEdge(lastX, lastY, startX, startY);
        open = false;
    };
    const int count = outline.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo()) {
            close();
            place(e.x, e.y, startX, startY);
            lastX = startX;
            lastY = startY;
            open = true;
        } else if (e.isLineTo()) {
            to(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPainterPath::Element c2 = outline.elementAt(i + 1), end = outline.elementAt(i + 2);
            flattenCubic(Cubic{pathX, pathY, e.x, e.y, c2.x, c2.y, end.x, end.y}, flatness,
                         [&](double x, double y) { to(x, y); });
            pathX = end.x;
            pathY = end.y;
            i += 2;
            continue;
        }
        pathX = e.x;
        pathY = e.y;
    }
    close();
}

void clearScratch(QImage& image, QSize size) {
    if (image.width() < size.width() || image.height() < size.height()) {
        image = QImage((std::max(size.width(), image.width()) + 63) / 64 * 64,
                       (std::max(size.height(), image.height()) + 63) / 64 * 64, QImage::Format_ARGB32_Premultiplied);
    }
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < size.height(); ++y) std::memset(bits + stride * y, 0, size_t(size.width()) * sizeof(QRgb));
}

bool painterOnPixelGrid(QPainter& target, QTransform& pixels, QSize& size, bool anyPlacement) {
    if (target.compositionMode() != QPainter::CompositionMode_SourceOver || !target.device()) return false;
    const QTransform world = target.worldTransform();
    target.setWorldTransform(QTransform());
    const QTransform device = target.deviceTransform();
    target.setWorldTransform(world);
    const double dpr = target.device()->devicePixelRatioF();
    if (anyPlacement) {
        // A widget rendered into a scaled painter: the device's pixels are where its corner lands.
        if (device.type() == QTransform::TxProject || !device.isInvertible()) return false;
        const QRectF corner = device.mapRect(QRectF(0, 0, target.device()->width(), target.device()->height()));
        pixels = device;
        size = QSize(int(std::ceil(corner.right())), int(std::ceil(corner.bottom())));
        return !size.isEmpty();
    }
    if (device.type() > QTransform::TxScale || device.m11() != dpr || device.m22() != dpr) return false;
    pixels = device;
    size = QSize(int(std::ceil(target.device()->width() * dpr)), int(std::ceil(target.device()->height() * dpr)));
    return true;
}

} // namespace Moppetry
