#pragma once

namespace Vocarn {

// How a frame leans toward the side the voice comes from.
struct LeanAmounts {
    double move = 0;
    double pull = 0;
    double deform = 0;
    double squash = 0;
    double lens = 0;
    double stretch = 0;
    double split = 0;
    double blur = 0;
    double bounce = 0;

    friend constexpr bool operator==(const LeanAmounts&, const LeanAmounts&) = default;
};

} // namespace Vocarn
