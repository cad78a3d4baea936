#include "Moppetry/CubicFlattening.h"

#include <algorithm>
#include <cmath>

namespace Moppetry {

namespace {

// Splits a cubic in halves until both control points lie within `flatness` of the chord (in a
// measure scaled by the chord's length), at most nine times, and emits the end of each piece.
// `test(spread, length, flat)` hears every test that decided whether a piece is halved.
template <typename Emit, typename Test>
void flattenCubic(const Cubic& curve, double flatness, Emit&& out, Test&& test) {
    Cubic stack[10];
    int levels[10];
    stack[0] = curve;
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        const Cubic& b = stack[top];
        const double dy = b.y4 - b.y1, dx = b.x4 - b.x1;
        double length = std::abs(dx) + std::abs(dy), spread;
        if (length > 1) {
            spread = std::abs(dx * (b.y1 - b.y2) - dy * (b.x1 - b.x2)) + std::abs(dx * (b.y1 - b.y3) - dy * (b.x1 - b.x3));
        } else {
            spread = std::abs(b.x1 - b.x2) + std::abs(b.y1 - b.y2) + std::abs(b.x1 - b.x3) + std::abs(b.y1 - b.y3);
            length = 1;
        }
        if (levels[top] == 0) {
            out(b.x4, b.y4);
            --top;
            continue;
        }
        const bool flat = spread < flatness * length;
        test(spread, length, flat);
        if (flat) {
            out(b.x4, b.y4);
            --top;
            continue;
        }
        const Cubic o = b;
        const double cx = (o.x2 + o.x3) * 0.5, cy = (o.y2 + o.y3) * 0.5;
        Cubic first, second;
        first.x1 = o.x1;
        first.y1 = o.y1;
        first.x2 = (o.x1 + o.x2) * 0.5;
        first.y2 = (o.y1 + o.y2) * 0.5;
        second.x4 = o.x4;
        second.y4 = o.y4;
        second.x3 = (o.x3 + o.x4) * 0.5;
        second.y3 = (o.y3 + o.y4) * 0.5;
        first.x3 = (first.x2 + cx) * 0.5;
        first.y3 = (first.y2 + cy) * 0.5;
        second.x2 = (second.x3 + cx) * 0.5;
        second.y2 = (second.y3 + cy) * 0.5;
        first.x4 = second.x1 = (first.x3 + second.x2) * 0.5;
        first.y4 = second.y1 = (first.y3 + second.y2) * 0.5;
        // The first half goes on top, so points come out in order.
        stack[top] = second;
        stack[top + 1] = first;
        levels[top + 1] = --levels[top];
        ++top;
    }
}

} // namespace

const std::vector<double>& CubicFlattening::points(double flatness) {
    for (std::size_t i = 0; i < m_kept.size(); ++i) {
        Kept& kept = m_kept[i];
        if (!(flatness >= kept.low && flatness <= kept.high)) {
            const bool same = std::all_of(kept.tests.begin(), kept.tests.end(),
                                          [&](const Test& t) { return (t.spread < flatness * t.length) == t.flat; });
            if (!same) continue;
            kept.low = std::min(kept.low, flatness);
            kept.high = std::max(kept.high, flatness);
        }
        std::rotate(m_kept.begin(), m_kept.begin() + std::ptrdiff_t(i), m_kept.begin() + std::ptrdiff_t(i) + 1);
        return m_kept.front().points;
    }
    if (m_kept.size() == keptLimit) m_kept.pop_back();
    Kept made;
    made.low = made.high = flatness;
    flattenCubic(
        m_curve, flatness,
        [&](double x, double y) {
            made.points.push_back(x);
            made.points.push_back(y);
        },
        [&](double spread, double length, bool flat) { made.tests.push_back({spread, length, flat}); });
    m_kept.insert(m_kept.begin(), std::move(made));
    return m_kept.front().points;
}

} // namespace Moppetry
