#pragma once

#include "Vocarn/Emotion/RGB.h"

#include <optional>

namespace Vocarn {

// Eases the orb's mood glow colour and strength from frame to frame.
class GlowFollower {
public:
    const RGB& color() const { return m_color; }
    double amount() const { return m_amount; }

    void step(double dt, const std::optional<RGB>& target, double strength, bool still);

private:
    RGB m_color;
    double m_amount = 0;
};

} // namespace Vocarn
