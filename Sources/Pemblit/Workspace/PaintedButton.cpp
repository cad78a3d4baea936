/*
 * Leaves the whole look of a button to a closure and adds the hover state, the size hint and the
 * dimming when disabled. Pointer events set the hover flag and ask for a repaint, and paintEvent
 * hands that flag to the closure with the full rectangle. The closure may be empty, in which case
 * nothing is drawn; ModelButton starts that way and sets its painter afterwards.
 */
#include "Pemblit/Workspace/PaintedButton.h"

#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include <QPainter>

namespace Pemblit {

PaintedButton::PaintedButton(Painter paint, QSize size, QWidget* parent)
    : QAbstractButton(parent), m_paint(std::move(paint)), m_size(size)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    ViewPaint::followTheme(this);
}

PaintedButton* PaintedButton::decoration(Painter paint, QSize size, QWidget* parent)
{
    auto* button = new PaintedButton(std::move(paint), size, parent);
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

PaintedButton::Painter PaintedButton::symbol(const QString& name, double points, QColor (*color)(), bool bold)
{
    // The colour function is called at paint time, so a repaint after a theme change picks up the
    // new colour.
    return [name, points, color, bold](QPainter& p, const QRectF& r, bool) {
        WorkspaceSymbol::paint(p, name, r, points, color(), bold);
    };
}

void PaintedButton::setPainter(Painter paint)
{
    m_paint = std::move(paint);
    update();
}

void PaintedButton::setHint(QSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    // The layout has to be told, as it may still hold the size from the old hint.
    updateGeometry();
}

QSize PaintedButton::minimumSizeHint() const
{
    // Unless its width is fixed, a button may shrink to width 0 in a tight layout, but it keeps
    // its height. The picker's model rows are of this kind.
    return sizePolicy().horizontalPolicy() == QSizePolicy::Fixed ? m_size : QSize(0, m_size.height());
}

void PaintedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    if (m_paint)
        m_paint(p, QRectF(rect()), m_hovering);
}

void PaintedButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaintedButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace Pemblit
