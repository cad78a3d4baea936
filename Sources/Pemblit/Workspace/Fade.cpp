#include "Pemblit/Workspace/Fade.h"

#include <algorithm>
#include <cmath>

namespace Pemblit {

namespace {

double bezier(double a, double b, double t)
{
    // One coordinate of the curve through 0, a, b, 1.
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

} // namespace

double EaseCurve::at(double progress) const
{
    const double x = std::clamp(progress, 0.0, 1.0);
    if (x == 0 || x == 1)
        return x;
    // x grows with t on [0, 1] for control points inside the unit square: bisect for t.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (bezier(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
    }
    return bezier(y1, y2, (lo + hi) / 2);
}

Fade::Fade(double seconds, EaseCurve curve, double value) : m_seconds(seconds), m_curve(curve), m_from(value), m_to(value)
{
}

void Fade::to(double target, double now)
{
    if (target == m_to)
        return;
    m_from = value(now);
    m_to = target;
    m_start = now;
    m_easing = m_from != m_to && m_seconds > 0;
}

void Fade::set(double value)
{
    m_from = m_to = value;
    m_easing = false;
}

double Fade::value(double now) const
{
    if (!m_easing)
        return m_to;
    const double progress = (now - m_start) / (m_seconds * 1000);
    // A clock that went back (the wall clock was set) counts as the start.
    if (progress >= 1)
        return m_to;
    return m_from + (m_to - m_from) * m_curve.at(std::max(progress, 0.0));
}

bool Fade::running(double now) const { return m_easing && (now - m_start) < m_seconds * 1000; }

} // namespace Pemblit
