#pragma once

#include "Pemblit/Ink/InkGeometry.h"

#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QRegion>

class QPainter;

namespace Pemblit {

// One stroke rendered once into small tiles, so that a redraw (live drawing, fading) is a few
// blits instead of stroking the whole path again; only the straight tail to the newest point, which
// the next point bends, is stroked at each draw. Points are in the panel's logical coordinates.
class InkLayer {
public:
    // `shaped`: also keep the area the ink covers (see area()).
    explicit InkLayer(double pixelRatio = 1, bool shaped = false) : m_ratio(pixelRatio), m_shaped(shaped) {}

    // Renders the segments that the points beyond those already drawn settle; starts over when the
    // list shrank. Drawn, the layer is InkGeometry::path of the points.
    void follow(const InkPoints& points);
    void draw(QPainter& painter, double opacity, const QRectF& clip) const;
    // The pixels the pen covers; empty unless shaped.
    QRegion area() const;
    size_t drawnPoints() const { return m_drawn; }
    int tileCount() const { return int(m_tiles.size()); }

    static constexpr int tileSize = 64; // logical points
    static constexpr double width = 4;

private:
    static QPen pen();
    void stroke(const QPainterPath& segment);
    QImage& tile(QPoint index);

    double m_ratio;
    bool m_shaped;
    QRegion m_settledArea;
    size_t m_drawn = 0;
    size_t m_settled = 0; // quadratics in the tiles
    QPainterPath m_tail;
    QHash<QPoint, QImage> m_tiles;
};

} // namespace Pemblit
