#pragma once

namespace Vocarn {

// The stiff spring that makes the squeeze against the wall overshoot and rebound.
class EdgeBounce {
public:
    double step(double press, double dt);

private:
    double m_x = 0;
    double m_v = 0;
    bool m_landed = false;
};

} // namespace Vocarn
