#include "Pemblit/Ink/InkLayer.h"

#include <QPainter>

#include <cmath>

namespace Pemblit {

QImage& InkLayer::tile(QPoint index)
{
    auto it = m_tiles.find(index);
    if (it == m_tiles.end()) {
        const int side = int(std::ceil(tileSize * m_ratio));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(m_ratio);
        it = m_tiles.insert(index, image);
    }
    return *it;
}

void InkLayer::stroke(const QPainterPath& segment)
{
    const QRectF area = segment.controlPointRect().adjusted(-width, -width, width, width);
    const int x0 = int(std::floor(area.left() / tileSize)), x1 = int(std::floor(area.right() / tileSize));
    const int y0 = int(std::floor(area.top() / tileSize)), y1 = int(std::floor(area.bottom() / tileSize));
    const QPen pen(InkGeometry::color(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx) {
            QPainter p(&tile({tx, ty}));
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-tx * tileSize, -ty * tileSize);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(segment);
        }
}

void InkLayer::follow(const InkPoints& points)
{
    if (points.size() < m_drawn) {
        m_tiles.clear();
        m_drawn = 0;
    }
    if (points.size() == m_drawn)
        return;
    // Segment by segment, as the smoothed path runs: a quadratic through each inner point to the next
    // midpoint, then a straight line to the newest point.
    auto mid = [&](size_t i) { return (points[i] + points[i + 1]) / 2; };
    for (size_t n = std::max<size_t>(m_drawn + 1, 1); n <= points.size(); ++n) {
        QPainterPath segment;
        if (n == 1) {
            segment.moveTo(points[0]);
            segment.lineTo(points[0] + QPointF(0.01, 0));
        } else if (n == 2) {
            segment.moveTo(points[0]);
            segment.lineTo(points[1]);
        } else {
            segment.moveTo(n == 3 ? points[0] : mid(n - 3));
            segment.quadTo(points[n - 2], mid(n - 2));
            segment.lineTo(points[n - 1]);
        }
        stroke(segment);
    }
    m_drawn = points.size();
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
    painter.setOpacity(before);
}

} // namespace Pemblit
