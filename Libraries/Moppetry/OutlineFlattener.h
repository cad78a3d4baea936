#pragma once

#include "Moppetry/CoverageRaster.h"

#include <QPainterPath>
#include <QTransform>

namespace Moppetry {

// Whether every closed part of an outline turns the same way, so that the parts, and copies of
// the outline, add up to their union under the non-zero rule.
bool outlineTurnsOneWay(const QPainterPath& outline);

// Adds the edges of an outline, placed in pixels by `toPixels`, to a coverage raster. Curves are
// flattened and points snapped the way the painter's own rasteriser does (a flatness of a quarter
// pixel judged in the outline's units, then 1/64-pixel points), so a fill through the raster lands
// on the pixels a painter fill of the same outline would.
void addOutline(CoverageRaster& raster, const QPainterPath& outline, const QTransform& toPixels);

} // namespace Moppetry
