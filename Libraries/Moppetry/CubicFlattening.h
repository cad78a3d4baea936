#pragma once

#include <vector>

namespace Moppetry {

// One cubic of an outline, in the outline's units: start, two control points, end.
struct Cubic {
    double x1, y1, x2, y2, x3, y3, x4, y4;
};

// The points one cubic flattens into, kept for the flatnesses seen lately. The halving depends on
// the flatness only through each piece's test against it, so a kept flattening serves every
// flatness under which all its pieces test alike; the slices of an extrusion, a little larger or
// smaller than one another, mostly share one, and so do the frames that follow.
class CubicFlattening {
public:
    explicit CubicFlattening(const Cubic& curve) : m_curve(curve) {}

    // The ends of the pieces at `flatness`, in order, as (x, y) pairs.
    const std::vector<double>& points(double flatness);

private:
    struct Test {
        double spread, length;
        bool flat; // whether the piece was flat enough, and so not halved
    };
    struct Kept {
        std::vector<Test> tests;
        std::vector<double> points;
        // Flatnesses under which every test was seen to come out alike. Each test moves one way
        // with the flatness, so every flatness between them does too.
        double low, high;
    };
    static constexpr std::size_t keptLimit = 4;

    Cubic m_curve;
    std::vector<Kept> m_kept; // the one used last first
};

} // namespace Moppetry
