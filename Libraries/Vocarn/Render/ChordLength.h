#pragma once

#include <cmath>

namespace Vocarn {

// A chord's length for comparisons that must come out as they would with std::hypot. They are made
// on squares, without a root or a division: squares and the root of the square are within a few units
// in the last place of the exact values wherever nothing under- or overflows, so they decide every
// comparison but those that close to their limit, which take hypot itself.
class ChordLength {
public:
    ChordLength(double x, double y) : m_x(x), m_y(y), m_square(x * x + y * y), m_exact(!plain(m_square))
    {
        if (m_exact)
            m_length = std::hypot(x, y);
    }

    // length > limit, for a limit above 0.
    bool above(double limit)
    {
        if (!m_exact) {
            const double bar = limit * limit;
            if (!near(m_square, bar))
                return m_square > bar;
            makeExact();
        }
        return m_length > limit;
    }

    // value / length > limit, for a limit above 0.
    bool divides(double value, double limit)
    {
        if (!m_exact && value >= 0) {
            const double measured = value * value, bar = limit * limit * m_square;
            if (plain(bar) && !near(measured, bar))
                return measured > bar;
        }
        makeExact();
        return value / m_length > limit;
    }

private:
    static bool plain(double square) { return square > 1e-280 && square < 1e280; }
    static bool near(double value, double limit) { return std::abs(value - limit) <= 1e-9 * std::abs(limit); }
    void makeExact()
    {
        if (!m_exact)
            m_length = std::hypot(m_x, m_y);
        m_exact = true;
    }

    double m_x, m_y;
    double m_square;
    double m_length = 0;
    bool m_exact;
};

} // namespace Vocarn
