#include "Pemblit/Ink/InkPanel.h"

#include "Pemblit/Ink/InkGeometry.h"
#include "Pemblit/Ink/InkOverlay.h"
#include "Pemblit/Ink/X11Compositor.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPathStroker>
#include <QSet>
#include <QScreen>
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
    if (!passThrough)
        m_frozen = QPixmap();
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
    // Without a compositor a translucent window is drawn opaque: while the pen is on the panel shows
    // the screen as it was when the pen went on; otherwise it is shaped to the ink. For a grab it
    // shrinks to one pixel, so the live screen shows, yet stays mapped: a drag in progress keeps
    // its implicit pointer grab on the panel.
    if (m_hiddenForCapture) {
        setMask(QRegion(0, 0, 1, 1));
        m_shapeSignature = -2;
        return;
    }
    if (!m_passThrough) {
        if (m_frozen.isNull())
            if (QScreen* s = screen())
                m_frozen = s->grabWindow(0, 0, 0, width(), height());
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    // Only a change of the ink itself reshapes the window; fading does not.
    qint64 signature = 0;
    if (m_overlay)
        for (const InkStroke& s : m_overlay->book.strokes)
            if (s.displayID == m_displayID)
                signature = signature * 31 + qint64(s.points.size()) + 1;
    if (signature == m_shapeSignature && !mask().isEmpty())
        return;
    m_shapeSignature = signature;
    QRegion region;
    if (m_overlay) {
        QPainterPathStroker stroker;
        stroker.setWidth(6);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPointF origin = m_display.topLeft();
        for (const InkStroke& s : m_overlay->book.strokes) {
            if (s.displayID != m_displayID)
                continue;
            InkPoints local;
            for (QPointF p : s.points)
                local.push_back(p - origin);
            region += QRegion(stroker.createStroke(InkGeometry::path(local)).toFillPolygon().toPolygon());
        }
    }
    // An empty mask would mean "no mask": keep one transparent pixel instead.
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

void InkPanel::drawInk(QPainter& painter, const QRectF& clip)
{
    if (!m_overlay)
        return;
    const InkOverlay& overlay = *m_overlay;
    const double now = overlay.now();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPointF origin = m_display.topLeft();
    QSet<QUuid> present;
    InkPoints local;
    for (const InkStroke& s : overlay.book.strokes) {
        if (s.displayID != m_displayID)
            continue;
        present.insert(s.id);
        auto it = m_layers.find(s.id);
        if (it == m_layers.end())
            it = m_layers.insert(s.id, InkLayer(ratio));
        local.clear();
        local.reserve(s.points.size());
        for (QPointF p : s.points)
            local.push_back(p - origin);
        it->follow(local);
        it->draw(painter, overlay.book.opacity(s, now), clip);
    }
    for (auto it = m_layers.begin(); it != m_layers.end();)
        it = present.contains(it.key()) ? std::next(it) : m_layers.erase(it);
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
    if (!m_frozen.isNull() && !m_hiddenForCapture)
        painter.drawPixmap(dirty, m_frozen, QRectF(dirty.topLeft() * m_frozen.devicePixelRatio(),
                                                   dirty.size() * m_frozen.devicePixelRatio()));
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
    if (m_overlay->penUsable(event->modifiers()))
        m_overlay->begin(location(event), m_displayID, m_display);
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
