#pragma once

#include <cmath>

namespace Vocarn {

// A chord's length for comparisons that must come out as they would with std::hypot: the plain square
// root is within a few units in the last place of it wherever the square neither under- nor overflows,
// so it decides every comparison but those that close to their limit, which take hypot itself.
class ChordLength {
public:
    ChordLength(double x, double y) : m_x(x), m_y(y)
    {
        const double square = x * x + y * y;
        m_exact = !(square > 1e-280 && square < 1e280);
        m_length = m_exact ? std::hypot(x, y) : std::sqrt(square);
    }

    // length > limit.
    bool above(double limit)
    {
        if (!m_exact && near(m_length, limit))
            makeExact();
        return m_length > limit;
    }

    // value / length > limit; away from the limit, as value > limit · length without a division.
    bool divides(double value, double limit)
    {
        if (!m_exact) {
            const double bar = limit * m_length;
            if (!near(value, bar))
                return value > bar;
            makeExact();
        }
        return value / m_length > limit;
    }

private:
    static bool near(double value, double limit) { return std::abs(value - limit) <= 1e-9 * std::abs(limit); }
    void makeExact()
    {
        m_length = std::hypot(m_x, m_y);
        m_exact = true;
    }

    double m_x, m_y;
    double m_length;
    bool m_exact;
};

} // namespace Vocarn
