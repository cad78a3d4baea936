#pragma once

namespace Pemblit {

// Second-order high-pass at 80 Hz (Q 0.7071, 24000 Hz), direct form I. Removes rumble and DC
// before levels are measured, so desk knocks and fans do not read as speech.
struct HighPass {
    struct Coefficients {
        float b0, b1, b2, a1, a2;
    };
    static constexpr Coefficients coefficients{0.98529953f, -1.9705991f, 0.98529953f, -1.9703829f, 0.97081512f};

    float x1 = 0;
    float x2 = 0;
    float y1 = 0;
    float y2 = 0;

    float process(float x)
    {
        const Coefficients& c = coefficients;
        float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    bool operator==(const HighPass&) const = default;
};

} // namespace Pemblit
