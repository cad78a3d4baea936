#pragma once

#include <functional>

class QPainter;

namespace Cadence {

// Runs `draw` once under each rectangle of the painter's system clip (the part of the view being
// repainted) when that clip has several and the painter no clip of its own, else once. Under a
// clip of several rectangles Qt's raster engine draws an image span by span and hands every
// draw of a hundred rows or more to its worker threads, a round of wake-ups each frame; under one
// rectangle it copies the image straight. For draws that stay within the clip either way.
void inRectClips(QPainter& painter, const std::function<void()>& draw);

} // namespace Cadence
