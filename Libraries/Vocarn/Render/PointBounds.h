#pragma once

#include <QPointF>
#include <QRectF>

namespace Vocarn {

// The box of points each taken as a 1e-3 square, grown in the very arithmetic of QRectF::united (same
// sums, same comparisons) without building a rectangle per point: each painter walks every point.
class PointBounds {
public:
    void add(QPointF p)
    {
        constexpr double side = 1e-3;
        if (m_empty) {
            m_left = p.x(), m_top = p.y(), m_width = side, m_height = side;
            m_empty = false;
            return;
        }
        const double right = m_left + m_width, bottom = m_top + m_height;
        const double x1 = p.x() + side, y1 = p.y() + side;
        const double left = m_left < p.x() ? m_left : p.x();
        const double top = m_top < p.y() ? m_top : p.y();
        const double newRight = right < x1 ? x1 : right;
        const double newBottom = bottom < y1 ? y1 : bottom;
        m_left = left, m_top = top, m_width = newRight - left, m_height = newBottom - top;
    }

    QRectF rect() const { return m_empty ? QRectF() : QRectF(m_left, m_top, m_width, m_height); }

private:
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_empty = true;
};

} // namespace Vocarn
