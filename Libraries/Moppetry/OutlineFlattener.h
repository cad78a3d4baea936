#pragma once

#include "Moppetry/CoverageRaster.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace Moppetry {

class OutlineCurves;

// Whether every closed part of an outline turns the same way, so that the parts, and copies of
// the outline, add up to their union under the non-zero rule.
bool outlineTurnsOneWay(const QPainterPath& outline);

// Adds the edges of an outline, placed in pixels by `toPixels`, to a coverage raster. Curves are
// flattened and points snapped the way the painter's own rasteriser does (a flatness of a quarter
// pixel judged in the outline's units, then 1/64-pixel points), so a fill through the raster lands
// on the pixels a painter fill of the same outline would.
void addOutline(CoverageRaster& raster, const QPainterPath& outline, const QTransform& toPixels);

// The same for an outline's curves as outlineCurves gives them, for drawing one outline many times.
void addOutline(CoverageRaster& raster, OutlineCurves& curves, const QTransform& toPixels);

// The curves of `outline` with their flattenings, kept per thread for the outlines drawn lately;
// valid until the thread asks for other outlines.
OutlineCurves& outlineCurves(const QPainterPath& outline);

// Whether the painter maps logical units to device pixels by its device scale alone and composites
// over, so that fills can be summed straight onto its pixels. Gives the map from the painter's
// world (identity) to pixels and the device's size in pixels. With `anyPlacement` any affine map
// from logical units to pixels will do (for drawing whose placement is folded into pixels).
bool painterOnPixelGrid(QPainter& painter, QTransform& pixels, QSize& size, bool anyPlacement = false);

// Makes `image` a premultiplied image of at least `size` and clears its top left `size` pixels.
// It grows in steps of 64 pixels, so a slowly growing avatar does not reallocate every frame.
void clearScratch(QImage& image, QSize size);

// x * a / 255 rounded in each channel of a premultiplied pixel, the way the painter scales a
// colour by coverage.
inline QRgb byteMul(QRgb x, uint a) {
    uint t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    uint u = ((x >> 8) & 0xff00ffu) * a;
    u = (u + ((u >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return u | t;
}

} // namespace Moppetry
