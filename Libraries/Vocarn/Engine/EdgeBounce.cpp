#include "Vocarn/Engine/EdgeBounce.h"

#include <algorithm>
#include <cmath>

namespace Vocarn {

double EdgeBounce::step(double press, double dt)
{
    // A stalled or broken clock must not make the sub-step count explode.
    if (!std::isfinite(dt) || dt < 0)
        dt = 0;
    const int n = std::max(1, static_cast<int>(std::ceil(dt * 240)));
    const double h = dt / n;
    for (int i = 0; i < n; ++i) {
        m_v += h * ((press - m_x) * 225 - 9 * m_v);
        m_x += h * m_v;
    }
    const double d = m_x - press;
    if (press <= 0)
        m_landed = false;
    else if (d >= 0)
        m_landed = true;
    if (d >= 0)
        return d;
    return m_landed ? d : 0.0;
}

} // namespace Vocarn
