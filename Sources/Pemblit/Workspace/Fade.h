#pragma once

namespace Pemblit {

// A timing curve through (0,0) and (1,1) with two control points, as CSS's cubic-bezier().
struct EaseCurve {
    double x1, y1, x2, y2;

    static constexpr EaseCurve easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr EaseCurve easeInOut() { return {0.42, 0, 0.58, 1}; }
    // The eased share of the way done after `progress` (0 to 1) of the time.
    double at(double progress) const;
};

// A value easing towards a target over a fixed time. Times are the model's clock, milliseconds;
// the fade keeps no timer, so it reads the same on fake time as on the wall clock.
class Fade {
public:
    Fade(double seconds, EaseCurve curve, double value = 0);

    // Starts easing from where the value is at `now` towards `target`.
    void to(double target, double now);
    // Takes the value at once, ending any easing.
    void set(double value);
    double value(double now) const;
    double target() const { return m_to; }
    bool running(double now) const;

private:
    double m_seconds;
    EaseCurve m_curve;
    double m_from;
    double m_to;
    double m_start = 0;
    bool m_easing = false;
};

} // namespace Pemblit
