#pragma once

#include "Vocarn/Engine/LeanAmounts.h"
#include "Vocarn/Engine/OrbFrame.h"

namespace Vocarn {

// Room beyond the canvas before the wall on each side; a non-finite value means no wall.
struct LeanBounds {
    double left = 0;
    double right = 0;
};

// The horizontal reach of the lean in points (0 when it cannot move at all).
double leanReach(const LeanAmounts& amounts, double size);

// Pushes the frame toward the voice's side, stops it at the wall, squeezes it and records the contact.
void leanFrame(OrbFrame& frame, double pan, double size, const LeanAmounts& amounts, const LeanBounds& bounds,
               double bounce);

} // namespace Vocarn
