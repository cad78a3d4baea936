/*
 * Turns a growing list of points into cached ink. follow renders each curve that later points can
 * no longer change into the tiles it touches and keeps the rest as a vector tail; draw then blits
 * the tiles and strokes the tail over them. When the layer is shaped, the same curves also feed a
 * region, which area joins with the tail's outline. New points show in draw and area only after
 * follow has run.
 */
#include "Pemblit/Ink/InkLayer.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace Pemblit {

QImage& InkLayer::tile(QPoint index)
{
    auto it = m_tiles.find(index);
    if (it == m_tiles.end()) {
        // The side is in device pixels: at ratio 1.5 it is ceil(64 * 1.5) = 96. Setting the same
        // ratio on the image lets stroke paint in logical units.
        const int side = int(std::ceil(tileSize * m_ratio));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(m_ratio);
        it = m_tiles.insert(index, image);
    }
    return *it;
}

namespace {

QRegion covered(const QPainterPath& path)
{
    // Width, caps and joins repeat those of pen, so the region matches the painted line. toPolygon
    // rounds to whole coordinates, as QRegion holds integers only.
    QPainterPathStroker stroker;
    stroker.setWidth(InkLayer::width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return QRegion(stroker.createStroke(path).toFillPolygon().toPolygon());
}

} // namespace

QPen InkLayer::pen()
{
    return QPen(InkGeometry::color(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void InkLayer::stroke(const QPainterPath& segment)
{
    // A quadratic stays within its control points, so their rectangle bounds it without flattening
    // the curve. The full pen width as margin is twice what the line reaches out, which leaves
    // room for soft edges.
    const QRectF area = segment.controlPointRect().adjusted(-width, -width, width, width);
    // floor keeps negative coordinates in the right tile: x = -1 belongs to tile -1, where a plain
    // cast would give 0.
    const int x0 = int(std::floor(area.left() / tileSize)), x1 = int(std::floor(area.right() / tileSize));
    const int y0 = int(std::floor(area.top() / tileSize)), y1 = int(std::floor(area.bottom() / tileSize));
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx) {
            QPainter p(&tile({tx, ty}));
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-tx * tileSize, -ty * tileSize);
            p.setPen(pen());
            p.setBrush(Qt::NoBrush);
            p.drawPath(segment);
        }
}

void InkLayer::follow(const InkPoints& points)
{
    // Only the counts are compared, so points already drawn must keep their values while the list
    // grows.
    if (points.size() < m_drawn) {
        m_tiles.clear();
        m_settledArea = QRegion();
        m_drawn = 0;
        m_settled = 0;
    }
    if (points.size() == m_drawn)
        return;
    const size_t n = points.size();
    // The smoothed path runs a quadratic through each inner point to the next midpoint, then a straight
    // line to the newest point. The quadratics are final and go into the tiles; the straight tail turns
    // into the next quadratic once the pen moves on, so it is only ever drawn live.
    auto mid = [&](size_t i) { return (points[i] + points[i + 1]) / 2; };
    // With 4 points and one quadratic settled, only i = 2 runs: from mid(1) around points[2] to
    // mid(2). The tail then starts at that same mid(2).
    for (size_t i = m_settled + 1; i + 1 < n; ++i) {
        QPainterPath segment;
        segment.moveTo(i == 1 ? points[0] : mid(i - 1));
        segment.quadTo(points[i], mid(i));
        stroke(segment);
        if (m_shaped)
            m_settledArea += covered(segment);
    }
    m_settled = n >= 2 ? n - 2 : 0;
    m_tail = QPainterPath();
    if (n == 1) {
        // A lone point gets a tail of 0.01, since a path needs some length for its round caps to
        // show as a dot.
        m_tail.moveTo(points[0]);
        m_tail.lineTo(points[0] + QPointF(0.01, 0));
    } else if (n == 2) {
        m_tail.moveTo(points[0]);
        m_tail.lineTo(points[1]);
    } else if (n > 2) {
        m_tail.moveTo(mid(n - 2));
        m_tail.lineTo(points[n - 1]);
    }
    m_drawn = n;
}

QRegion InkLayer::area() const
{
    if (!m_shaped || m_tail.isEmpty())
        return m_settledArea;
    return m_settledArea + covered(m_tail);
}

void InkLayer::draw(QPainter& painter, double opacity, const QRectF& clip) const
{
    if (opacity <= 0)
        return;
    const double before = painter.opacity();
    painter.setOpacity(before * opacity);
    for (auto it = m_tiles.constBegin(); it != m_tiles.constEnd(); ++it) {
        const QRectF target(it.key().x() * tileSize, it.key().y() * tileSize, tileSize, tileSize);
        if (clip.isNull() || clip.intersects(target))
            painter.drawImage(target.topLeft(), *it);
    }
    const QRectF tail = m_tail.controlPointRect().adjusted(-width, -width, width, width);
    if (!m_tail.isEmpty() && (clip.isNull() || clip.intersects(tail))) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen());
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(m_tail);
        painter.restore();
    }
    painter.setOpacity(before);
}

} // namespace Pemblit
