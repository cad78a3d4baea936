#include "Pemblit/Workspace/Popover.h"

#include "Pemblit/Ink/X11Compositor.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pemblit {

namespace {

// Without a compositor a translucent window shows black where it is clear: the popover is cut to
// its outline instead, and draws no shadow.
bool translucentWindows()
{
    return QGuiApplication::platformName() != QLatin1String("xcb") || compositorRunning();
}

} // namespace

Popover::Popover(QWidget* content, QWidget* anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint), m_content(content), m_anchor(anchor),
      m_composited(translucentWindows())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    const int side = m_composited ? shadowMargin : 0;
    layout->setContentsMargins(side, side + int(arrowHeight), side, side);
    layout->addWidget(content);
    ViewPaint::followTheme(this);
}

QRectF Popover::body() const { return QRectF(rect().marginsRemoved(layout()->contentsMargins())); }

QPointF Popover::arrowTip() const
{
    const QRectF b = body();
    // The arrow keeps clear of the rounded corners.
    const double inset = cornerRadius + arrowWidth / 2;
    const double wanted = m_arrowX < 0 ? b.width() / 2 : m_arrowX;
    const double x = b.width() < 2 * inset ? b.width() / 2 : std::clamp(wanted, inset, b.width() - inset);
    return {b.left() + x, b.top() - arrowHeight};
}

QPainterPath Popover::shape() const
{
    const QRectF b = body();
    const QPointF tip = arrowTip();
    const double half = arrowWidth / 2;
    const double top = b.top();
    // Flanks leave the body's edge tangentially and meet in a rounded tip; the base dips into the
    // body so that the two shapes join without a seam.
    QPainterPath arrow;
    arrow.moveTo(tip.x() - half, top + 1);
    arrow.lineTo(tip.x() - half, top);
    arrow.cubicTo(tip.x() - half + 5, top, tip.x() - 3.5, tip.y() + 1, tip.x(), tip.y());
    arrow.cubicTo(tip.x() + 3.5, tip.y() + 1, tip.x() + half - 5, top, tip.x() + half, top);
    arrow.lineTo(tip.x() + half, top + 1);
    arrow.closeSubpath();
    return ViewPaint::continuous(b, cornerRadius).united(arrow).simplified();
}

void Popover::open()
{
    adjustSize();
    const QPoint tip = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height()));
    const QMargins margins = layout()->contentsMargins();
    const int margin = margins.left();
    QPoint at(tip.x() - width() / 2, tip.y() - margins.top() + int(arrowHeight));
    if (const QScreen* screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left() - margin, std::max(area.left() - margin, area.right() + 1 + margin - width())));
    }
    // Clamped at a screen edge, the body moves and the arrow still points at the anchor.
    m_arrowX = tip.x() - at.x() - margin;
    move(at);
    updateMask();
    show();
}

void Popover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void Popover::updateMask()
{
    if (!m_composited)
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shape();
    if (m_composited)
        ViewPaint::shadowed(p, outline, Palette::surface(), 0.22, 12, 4);
    else
        p.fillPath(outline, Palette::surface());
    // A 1-point edge inside the outline: a 2-point line clipped to the inside.
    p.save();
    p.setClipPath(outline);
    p.strokePath(outline, QPen(ViewPaint::hairline(), 2));
    p.restore();
}

void Popover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit closed();
    close();
}

} // namespace Pemblit
