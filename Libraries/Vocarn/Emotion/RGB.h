#pragma once

namespace Vocarn {

// A colour with channels on a 0...255 scale, kept as doubles until a drawing colour is made.
struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    constexpr RGB() = default;
    constexpr RGB(double red, double green, double blue) : r(red), g(green), b(blue) {}

    friend constexpr bool operator==(const RGB&, const RGB&) = default;
};

} // namespace Vocarn
