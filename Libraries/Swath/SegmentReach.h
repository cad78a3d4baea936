#pragma once

#include <algorithm>
#include <cmath>

namespace Swath {

// What a segment along (dx, dy) needs to measure the pixels within `reach` of it, row by row: its
// inverse squared length (0 for a dot) and, when it is steep, how far along a row the reach extends
// from where its line crosses.
struct SegmentReach {
    SegmentReach(float dx, float dy, float reach)
        : dx(dx), dy(dy), length2(dx * dx + dy * dy), inverse(length2 > 1e-12f ? 1 / length2 : 0),
          steep(std::fabs(dy) > 1e-3f), halfSpan(steep ? reach * std::sqrt(length2) / std::fabs(dy) : 0)
    {}

    // The columns of a row that can lie within reach of the line of the segment starting at x `ax`,
    // `py` being the row's centre less the segment's start: a span around where the line crosses
    // the row, no wider than x0...x1 (all of it for a segment that is not steep).
    void rowSpan(int x0, int x1, float ax, float py, int& from, int& to) const
    {
        from = x0;
        to = x1;
        if (steep) {
            const float crossing = ax + dx * (py / dy);
            from = std::max(x0, static_cast<int>(std::ceil(crossing - halfSpan - 0.5f)));
            to = std::min(x1, static_cast<int>(std::floor(crossing + halfSpan - 0.5f)));
        }
    }

    float dx, dy;
    float length2;
    float inverse;
    bool steep;
    float halfSpan;
};

} // namespace Swath
