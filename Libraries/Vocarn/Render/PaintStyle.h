#pragma once

#include "Vocarn/Emotion/RGB.h"
#include "Vocarn/Engine/OrbColors.h"

#include <optional>

namespace Vocarn {

// The mood glow colour and its strength, used by the light and tube painters.
struct GlowTint {
    RGB color;
    double amount = 0;
};

struct PaintStyle {
    bool dark = true;
    std::optional<OrbColors> colors; // none paints in greys
    std::optional<GlowTint> glow;
};

} // namespace Vocarn
