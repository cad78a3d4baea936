#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <vector>

namespace Glimmet {

// An offscreen layer for the band's strokes: aliased, round-capped and round-joined strokes of one
// polyline laid over one another (source over), as a painter would draw them with antialiasing off,
// but measured as distances to the line so the pixel loops run several pixels at a time.
class BandRaster {
public:
    // `pixels` of the layer; `origin` is the point at the layer's top left, `ppp` its pixels per point.
    BandRaster(QSize pixels, QPointF origin, double ppp);

    struct Pass {
        double width; // points
        QColor colour;
    };
    // The polyline (points) moved by `offset`, stroked pass after pass.
    void stroke(const std::vector<QPointF>& points, QPointF offset, const std::vector<Pass>& passes);
    // Multiplies each column by a fade along x from x0 to x1 (points): clear at both ends, opaque
    // from `fade` to 1 - `fade` of the way, as a horizontal gradient laid over destination-in.
    void fadeEnds(double x0, double x1, double fade);
    // The layer as a premultiplied image.
    QImage image() const;

private:
    // The pixels the line's segments reach, inclusive; empty when x1 < x0.
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    };
    // Drops the points (in pixels) a chord passes close enough to, in place; the ends stay.
    static void thin(std::vector<float>& xs, std::vector<float>& ys);
    // Distances to the moved line, up to `reach` pixels.
    Box measure(const std::vector<QPointF>& points, QPointF offset, float reach);

    int m_width;
    int m_height;
    QPointF m_origin;
    double m_ppp;
    std::vector<float> m_r, m_g, m_b, m_a;
    std::vector<float> m_distance;
    std::vector<int> m_rowFrom, m_rowTo; // per row, the columns measured
    std::vector<float> m_fade; // per column, laid over when the image is made
    Box m_inked;               // what the strokes so far reached; clear outside
};

} // namespace Glimmet
