#include "Pemblit/Ink/InkPanel.h"

#include "Pemblit/Ink/InkGeometry.h"
#include "Pemblit/Ink/InkOverlay.h"
#include "Pemblit/Ink/X11Compositor.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QSet>
#include <QWindow>

namespace Pemblit {

InkPanel::InkPanel(InkOverlay* overlay, uint32_t displayID, const QRectF& display)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      m_overlay(overlay), m_displayID(displayID), m_display(display)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Pemblit ink"));
    // Asked once: panels are rebuilt whenever the screens change.
    m_composited = compositorRunning();
}

void InkPanel::setPassThrough(bool passThrough)
{
    if (passThrough == m_passThrough && windowHandle())
        return;
    m_passThrough = passThrough;
    // On the QWindow, so the panel stays mapped: the X input shape is emptied or restored in place.
    if (QWindow* w = windowHandle())
        w->setFlag(Qt::WindowTransparentForInput, passThrough);
    else
        setWindowFlag(Qt::WindowTransparentForInput, passThrough);
    if (passThrough)
        setHoldsPointer(false);
}

void InkPanel::setHoldsPointer(bool holds)
{
    // Shaped to its ink, the panel would let clicks beside the ink through while the pen is on.
    holds = holds && !m_composited && !m_passThrough && isVisible();
    if (holds == m_holdsPointer && (!holds || QWidget::mouseGrabber() == this))
        return;
    m_holdsPointer = holds;
    if (holds)
        grabMouse();
    else if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void InkPanel::setHiddenForCapture(bool hidden)
{
    if (hidden == m_hiddenForCapture)
        return;
    m_hiddenForCapture = hidden;
    refreshShape();
    repaint();
}

void InkPanel::refreshShape()
{
    if (m_composited) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    // Without a compositor a translucent window is drawn opaque: the panel is shaped to its ink, so
    // everything around the ink stays live. For a grab it shrinks to one pixel, so the live screen
    // shows, yet stays mapped: a drag in progress keeps its implicit pointer grab on the panel.
    // (An empty mask would mean "no mask": one pixel stands for none.)
    QRegion region;
    if (!m_hiddenForCapture) {
        followInk(devicePixelRatioF());
        for (const InkLayer& layer : std::as_const(m_layers))
            region += layer.area();
    }
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

void InkPanel::followInk(double ratio)
{
    if (!m_overlay)
        return;
    const QPointF origin = m_display.topLeft();
    QSet<QUuid> present;
    InkPoints local;
    for (const InkStroke& s : m_overlay->book.strokes) {
        if (s.displayID != m_displayID)
            continue;
        present.insert(s.id);
        auto it = m_layers.find(s.id);
        if (it == m_layers.end())
            it = m_layers.insert(s.id, InkLayer(ratio, !m_composited));
        local.clear();
        local.reserve(s.points.size());
        for (QPointF p : s.points)
            local.push_back(p - origin);
        it->follow(local);
    }
    for (auto it = m_layers.begin(); it != m_layers.end();)
        it = present.contains(it.key()) ? std::next(it) : m_layers.erase(it);
}

void InkPanel::drawInk(QPainter& painter, const QRectF& clip)
{
    if (!m_overlay)
        return;
    followInk(painter.device() ? painter.device()->devicePixelRatioF() : 1);
    const double now = m_overlay->now();
    for (const InkStroke& s : m_overlay->book.strokes) {
        if (s.displayID != m_displayID)
            continue;
        auto it = m_layers.constFind(s.id);
        if (it != m_layers.constEnd())
            it->draw(painter, m_overlay->book.opacity(s, now), clip);
    }
}

void InkPanel::inkChanged(const QRectF& area)
{
    refreshShape();
    update(area.translated(-m_display.topLeft()).toAlignedRect());
}

void InkPanel::paintEvent(QPaintEvent* event)
{
    if (!m_overlay)
        return;
    const QRect dirty = event->rect();
    QPainter painter(this);
    painter.setClipRect(dirty);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirty, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_hiddenForCapture)
        return;
    if (m_overlay->book.pen)
        painter.fillRect(dirty, QColor(0, 0, 0, 1)); // the pen's nearly invisible tint (alpha 0.005)
    drawInk(painter, dirty);
}

QPointF InkPanel::location(const QMouseEvent* event) const
{
    return event->globalPosition();
}

void InkPanel::mousePressEvent(QMouseEvent* event)
{
    if (!m_overlay || event->button() != Qt::LeftButton)
        return;
    if (!m_overlay->penUsable(event->modifiers()))
        return;
    // Holding the pointer, this panel hears presses on every screen.
    const QPointF at = location(event);
    const InkPanel* under = this;
    for (const QPointer<InkPanel>& panel : m_overlay->windows())
        if (panel && panel->m_display.contains(at))
            under = panel;
    m_overlay->begin(at, under->m_displayID, under->m_display);
}

void InkPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_overlay || !(event->buttons() & Qt::LeftButton))
        return;
    if (m_overlay->penUsable(event->modifiers()))
        m_overlay->extend(location(event));
    else
        m_overlay->finish();
}

void InkPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_overlay || event->button() != Qt::LeftButton)
        return;
    if (m_overlay->book.pen && m_overlay->penUsable(event->modifiers()))
        m_overlay->extend(location(event));
    m_overlay->finish();
}

} // namespace Pemblit
