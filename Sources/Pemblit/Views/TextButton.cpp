/*
 * Draws a text-only button through a cached drawing, and gives each input of that drawing besides
 * the text its own setter. Those setters change their field through m_cache.set and ask for a
 * repaint when it reports a change.
 */
#include "Pemblit/Views/TextButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Pemblit {

TextButton::TextButton(const QString& text, QFont font, QColor color, QWidget* parent)
    : QAbstractButton(parent), m_font(std::move(font)), m_color(color)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

void TextButton::setColor(QColor color)
{
    if (m_cache.set(m_color, color))
        update();
}

void TextButton::setTextFont(QFont font)
{
    if (!m_cache.set(m_font, std::move(font)))
        return;
    // Only the font enters sizeHint(), so this setter alone tells the layout to measure again.
    updateGeometry();
    update();
}

void TextButton::setElideMode(Qt::TextElideMode mode)
{
    if (m_cache.set(m_elide, mode))
        update();
}

void TextButton::setMinimumScale(double scale)
{
    if (m_cache.set(m_minimumScale, scale))
        update();
}

QSize TextButton::sizeHint() const
{
    // Rounded up, so a button at its hint is never a fraction too narrow for its text.
    QFontMetricsF m(m_font);
    return {int(std::ceil(m.horizontalAdvance(text()))), int(std::ceil(m.height()))};
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_cache.draw(painter, *this, text(), [this](QPainter& p) {
        QFont font = m_font;
        const double natural = QFontMetricsF(font).horizontalAdvance(text());
        // At 13 px, text 120 wide in a width of 100 with a minimum of 0.8 scales by 0.833 to 10
        // px; eliding then measures with the smaller font.
        if (natural > width() && m_minimumScale < 1) {
            const double scale = std::max(m_minimumScale, width() / natural);
            font.setPixelSize(std::max(1, int(std::floor(m_font.pixelSize() * scale))));
        }
        p.setFont(font);
        p.setPen(m_color);
        QString shown = text();
        if (m_elide != Qt::ElideNone)
            shown = QFontMetricsF(font).elidedText(shown, m_elide, width());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    });
}

} // namespace Pemblit
