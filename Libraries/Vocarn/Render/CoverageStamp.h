#pragma once

namespace Vocarn {

// Raises a coverage row block to the coverage of one capsule (a segment from the origin to (dx, dy),
// grown by `edge` − 0.5): rows y0...y1 and columns x0...x1 of a buffer `stride` floats wide, with the
// segment start at (ax, ay) in pixel units. All inputs finite.
void stampCapsule(float* coverage, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx, float dy,
                  float edge, float scale);

// The same with flat ends: at the start when `buttA`, at the end when `buttB`.
void stampButtCapsule(float* coverage, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx,
                      float dy, float edge, float scale, bool buttA, bool buttB);

// Lowers a distance row block to the distance from each pixel centre to one segment, within `reach`.
void stampDistance(float* distance, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx, float dy,
                   float reach);

} // namespace Vocarn
