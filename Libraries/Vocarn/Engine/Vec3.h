#pragma once

namespace Vocarn {

// Three doubles: band levels (low, middle, high) or a direction in space.
struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

} // namespace Vocarn
