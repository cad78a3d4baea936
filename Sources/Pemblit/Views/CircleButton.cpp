/*
 * Draws a round button through a paint cache and limits its clicks to the circle. The setters
 * change the state and ask for a repaint only when something differs; paintEvent then has the
 * cache draw the picture with the callback given there.
 */
#include "Pemblit/Views/CircleButton.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QPainter>

#include <cmath>

namespace Pemblit {

CircleButton::CircleButton(const QString& symbol, double diameter, double symbolPoints, bool filled, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_diameter(diameter), m_points(symbolPoints), m_filled(filled)
{
    // Rounded up so that a fractional diameter still fits: 27.5 gives a widget of 28 by 28.
    setFixedSize(int(std::ceil(diameter)), int(std::ceil(diameter)));
    setCursor(Qt::PointingHandCursor);
    ViewPaint::followTheme(this);
}

void CircleButton::setSymbol(const QString& symbol, double symbolPoints)
{
    if (symbol == m_symbol && symbolPoints == m_points)
        return;
    m_symbol = symbol;
    m_points = symbolPoints;
    // The cache must be dropped along with the change, or the next paint would show the old
    // symbol.
    m_cache.clear();
    update();
}

void CircleButton::setFilled(bool filled)
{
    if (m_cache.set(m_filled, filled))
        update();
}

void CircleButton::setLabel(const QString& label)
{
    setToolTip(label);
    setAccessibleName(label);
}

QSize CircleButton::sizeHint() const { return {int(std::ceil(m_diameter)), int(std::ceil(m_diameter))}; }

bool CircleButton::hitButton(const QPoint& pos) const
{
    // Measured from the exact centre of the widget. For a diameter of 28 the centre is (14, 14),
    // so the corner (0, 0) is about 19.8 away and falls outside the radius of 14.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= m_diameter / 2;
}

void CircleButton::paintEvent(QPaintEvent*)
{
    // Drawn once: the button lies under the pill's glow, which repaints what it covers every frame.
    QPainter painter(this);
    // The key passed here carries no state, so a new property that alters the look must also drop
    // the cache in its setter.
    m_cache.draw(painter, *this, QString(), [this](QPainter& p) {
        const QRectF circle(0, 0, m_diameter, m_diameter);
        if (m_filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::accent());
            p.drawEllipse(circle);
        } else {
            ViewPaint::strokeInside(p, circle, m_diameter / 2, ViewPaint::outline());
        }
        Symbol::paint(p, m_symbol, circle, m_points, m_filled ? Palette::onAccent() : Palette::text(), true);
    });
}

} // namespace Pemblit
