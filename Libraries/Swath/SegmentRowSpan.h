#pragma once

#include <algorithm>
#include <cmath>

namespace Swath {

// The columns of a row that can lie within `halfSpan` (measured along the row) of the line of a
// segment from x `ax` along (dx, dy), `py` being the row's centre less the segment's start: a span
// around where the line crosses the row, no wider than x0...x1. A segment that is not `steep`
// (halfSpan then unused) keeps the whole of x0...x1.
inline void segmentRowSpan(int x0, int x1, float ax, float dx, float dy, float py, bool steep, float halfSpan,
                           int& from, int& to)
{
    from = x0;
    to = x1;
    if (steep) {
        const float crossing = ax + dx * (py / dy);
        from = std::max(x0, static_cast<int>(std::ceil(crossing - halfSpan - 0.5f)));
        to = std::min(x1, static_cast<int>(std::floor(crossing + halfSpan - 0.5f)));
    }
}

} // namespace Swath
