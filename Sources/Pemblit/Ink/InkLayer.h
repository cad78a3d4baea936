#pragma once

#include "Pemblit/Ink/InkGeometry.h"

#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPoint>

class QPainter;

namespace Pemblit {

// One stroke rendered once into small tiles, so that a redraw (live drawing, fading) is a few
// blits instead of stroking the whole path again; only the straight tail to the newest point, which
// the next point bends, is stroked at each draw. Points are in the panel's logical coordinates.
class InkLayer {
public:
    explicit InkLayer(double pixelRatio = 1) : m_ratio(pixelRatio) {}

    // Renders the segments that the points beyond those already drawn settle; starts over when the
    // list shrank. Drawn, the layer is InkGeometry::path of the points.
    void follow(const InkPoints& points);
    void draw(QPainter& painter, double opacity, const QRectF& clip) const;
    size_t drawnPoints() const { return m_drawn; }
    int tileCount() const { return int(m_tiles.size()); }

    static constexpr int tileSize = 64; // logical points
    static constexpr double width = 4;

private:
    static QPen pen();
    void stroke(const QPainterPath& segment);
    QImage& tile(QPoint index);

    double m_ratio;
    size_t m_drawn = 0;
    size_t m_settled = 0; // quadratics in the tiles
    QPainterPath m_tail;
    QHash<QPoint, QImage> m_tiles;
};

} // namespace Pemblit
