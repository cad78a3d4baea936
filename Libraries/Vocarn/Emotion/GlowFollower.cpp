#include "Vocarn/Emotion/GlowFollower.h"

#include <algorithm>
#include <cmath>

namespace Vocarn {

void GlowFollower::step(double dt, const std::optional<RGB>& target, double strength, bool still)
{
    const double s = (!target || !(strength > 0)) ? 0.0 : std::min(strength, 1.0);
    const double tau = m_amount < s ? 0.7 : 1.1;
    const double f = still ? 1.0 : 1 - std::exp(-dt / tau);
    m_amount += (s - m_amount) * f;
    if (!target)
        return; // the colour keeps its last value while the amount fades
    // A glow that is (nearly) off jumps straight to the new colour instead of sliding through other hues.
    const double m = (m_amount < 0.03 || still) ? 1.0 : 1 - std::exp(-dt / 0.6);
    m_color.r += (target->r - m_color.r) * m;
    m_color.g += (target->g - m_color.g) * m;
    m_color.b += (target->b - m_color.b) * m;
}

} // namespace Vocarn
