/*
 * Draws a button whose fonts, colours and insets come from a style function. The look is not
 * stored: measuring, hit testing and painting each call currentLook(), so they follow the pressed
 * and enabled state of that moment. A style should therefore be quick and give the same answer for
 * the same state.
 */
#include "Pemblit/Views/StyledButton.h"

#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Pemblit {

StyledButton::StyledButton(const QString& text, Style style, QWidget* parent, const QString& symbol)
    : QAbstractButton(parent), m_style(std::move(style)), m_symbol(symbol)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ViewPaint::followTheme(this);
}

void StyledButton::setStyle(Style style)
{
    m_style = std::move(style);
    // A new style may bring another font or other insets, so the layout must ask for the size
    // again, not just repaint.
    updateGeometry();
    update();
}

void StyledButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

ButtonLook StyledButton::currentLook() const { return m_style(isDown(), isEnabled()); }

QSize StyledButton::sizeHint() const
{
    const ButtonLook l = currentLook();
    QFontMetricsF m(l.font);
    double w = m.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        w += l.font.pixelSize() + 5;
    return {int(std::ceil(w + 2 * l.insetX)), int(std::ceil(m.height() + 2 * l.insetY))};
}

bool StyledButton::hitButton(const QPoint& pos) const
{
    const ButtonLook l = currentLook();
    // Without a capsule hit area only the drawn capsule counts (it is filled, so that is the same
    // shape); an unfilled, borderless look would take clicks on its label only.
    if (l.capsuleHit || l.fill.alpha() > 0)
        return ViewPaint::capsule(QRectF(rect())).contains(QPointF(pos));
    return rect().adjusted(int(l.insetX), int(l.insetY), -int(l.insetX), -int(l.insetY)).contains(pos);
}

void StyledButton::paintEvent(QPaintEvent*)
{
    const ButtonLook l = currentLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to fill, border, symbol and text alike.
    p.setOpacity(l.opacity);
    const QRectF r(rect());
    if (l.fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(l.fill);
        p.drawPath(ViewPaint::capsule(r));
    }
    if (l.border.alpha() > 0)
        ViewPaint::strokeInside(p, r, r.height() / 2, l.border);
    p.setFont(l.font);
    p.setPen(l.label);
    QRectF content = r.adjusted(l.insetX, 0, -l.insetX, 0);
    if (!m_symbol.isEmpty()) {
        const double size = l.font.pixelSize();
        Symbol::paint(p, m_symbol, QRectF(content.left(), r.center().y() - size / 2, size, size), size * 0.85, l.label,
                      true);
        content.setLeft(content.left() + size + 5);
    }
    p.drawText(content, Qt::AlignVCenter | m_alignment | Qt::TextSingleLine, text());
}

void StyledButton::setLabelAlignment(Qt::Alignment horizontal)
{
    // Vertical flags are dropped because paintEvent() adds its own vertical centring, with which
    // they would clash.
    m_alignment = horizontal & Qt::AlignHorizontal_Mask;
    update();
}

} // namespace Pemblit
