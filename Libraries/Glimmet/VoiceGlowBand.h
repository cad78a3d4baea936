#pragma once

#include "Glimmet/VoiceGlowConfig.h"
#include "Glimmet/VoiceGlowFrame.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

#include <vector>

class QPainter;

namespace Glimmet {

// The light band that arcs over the glow, with its colour fringes and (light theme) core wash.
class VoiceGlowBand {
public:
    VoiceGlowBand(const VoiceGlowFrame& frame, const VoiceGlowConfig& config, QSizeF size);

    // The band's outline: 57 points across the canvas.
    std::vector<QPointF> points(double cw, double ch) const;

    // Band opacity u; the band is drawn only from 0.005 up.
    double bandAmount() const;
    // Opacity of the core wash, 0 when it is not drawn.
    double washOpacity() const;

    // Draws band and wash; `pixelsPerPoint` sets the resolution of the blurred layers.
    void paint(QPainter& painter, double pixelsPerPoint) const;
    // The rectangle (points) that paint() at that resolution may touch; empty when it draws nothing.
    QRectF reach(double pixelsPerPoint) const;

private:
    // Line width, fringe offsets and blurs of the band, and the areas of its two layers.
    struct BandShape {
        double L = 0, dx = 0, dy = 0, softBlur = 0, fringeBlur = 0;
        QRectF softArea, fringeArea;
    };
    // The wash's ellipse radii, centre, blur and the area of its layer.
    struct WashShape {
        double R = 0, V = 0, blur = 0;
        QPointF centre;
        QRectF area;
    };
    QRectF view() const { return QRectF(QPointF(0, 0), m_size); }
    std::optional<BandShape> bandShape(const std::vector<QPointF>& points) const;
    std::optional<WashShape> washShape() const;
    void drawBand(QPainter& painter, const std::vector<QPointF>& points, double ppp) const;
    void drawCoreWash(QPainter& painter, const std::vector<QPointF>& points, double ppp) const;

    const VoiceGlowFrame& m_frame;
    const VoiceGlowConfig& m_config;
    QSizeF m_size;
};

} // namespace Glimmet
