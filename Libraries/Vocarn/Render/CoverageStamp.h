#pragma once

namespace Vocarn {

// The columns of one row a stamp visited, inclusive; empty when to < from.
struct RowSpan {
    int from, to;
};

// Raises a coverage row block to the coverage of one capsule (a segment from the origin to (dx, dy),
// grown by `edge` − 0.5): rows y0...y1 and columns x0...x1 of a buffer `stride` floats wide, with the
// segment start at (ax, ay) in pixel units. All inputs finite. The columns visited in each row go to
// `spans` (y1 − y0 + 1 of them) unless it is null. The buffer must have room for 3 floats past its last
// row: a group of pixels may read and write back (unchanged) what lies past the span.
void stampCapsule(float* coverage, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx, float dy,
                  float edge, float scale, RowSpan* spans = nullptr);

// The same with flat ends: at the start when `buttA`, at the end when `buttB`.
void stampButtCapsule(float* coverage, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx,
                      float dy, float edge, float scale, bool buttA, bool buttB);

// Lowers a distance row block to the distance from each pixel centre to one segment, within `reach`.
// The buffer must have room for 3 floats past its last row, as for the capsules.
void stampDistance(float* distance, int stride, int x0, int y0, int x1, int y1, float ax, float ay, float dx, float dy,
                   float reach);

} // namespace Vocarn
