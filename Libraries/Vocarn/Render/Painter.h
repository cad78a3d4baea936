#pragma once

#include "Vocarn/Engine/OrbFrame.h"
#include "Vocarn/Render/PaintStyle.h"

class QPainter;

namespace Vocarn {

// Paints one frame: lit frames by the light painter, tube frames by the tube painter, the rest as
// batched strokes under batched dots.
void paintFrame(QPainter& painter, const OrbFrame& frame, const PaintStyle& style);

} // namespace Vocarn
