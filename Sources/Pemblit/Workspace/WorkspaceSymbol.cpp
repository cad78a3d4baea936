/*
 * Draws the workspace's line icons with QPainter and passes other names on to the shared Symbol
 * set. The same name list steers both known() and paint(), so a name added to it also needs a
 * branch in paint(); without one the symbol counts as known but nothing is drawn. The shapes are
 * laid out as fractions of a square whose side is the point size, so they scale with it, and the
 * frame only supplies the centre.
 */
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include "Pemblit/Views/Symbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Pemblit {

namespace {

// Names match exactly, case included. A name listed here hides a shared symbol of the same name,
// because paint() tests this list first.
const QStringList& ownNames()
{
    static const QStringList names{"plus",  "gearshape", "folder", "folder.badge.plus", "doc.on.doc", "terminal",
                                   "magnifyingglass", "bolt", "bolt.fill", "chevron.down", "ellipsis", "scribble"};
    return names;
}

// Runs from the top tip down the left side to the bottom tip and back up the right. The path is
// closed so that it can be filled as well as stroked. In a 100 by 100 square the tips lie at x 62
// (top) and x 36 (bottom).
QPainterPath bolt(const QRectF& r)
{
    QPainterPath p;
    p.moveTo(r.left() + r.width() * 0.62, r.top());
    p.lineTo(r.left() + r.width() * 0.12, r.top() + r.height() * 0.58);
    p.lineTo(r.left() + r.width() * 0.48, r.top() + r.height() * 0.58);
    p.lineTo(r.left() + r.width() * 0.36, r.bottom());
    p.lineTo(r.left() + r.width() * 0.88, r.top() + r.height() * 0.40);
    p.lineTo(r.left() + r.width() * 0.52, r.top() + r.height() * 0.40);
    p.closeSubpath();
    return p;
}

QPainterPath folder(const QRectF& r)
{
    QPainterPath p;
    // In a 100 by 100 rectangle the tab's top edge lies at y 18 and the body's at y 36, with the
    // slope between them from x 36 to x 45.
    const double tab = r.height() * 0.18;
    p.moveTo(r.left(), r.top() + tab);
    p.lineTo(r.left(), r.bottom());
    p.lineTo(r.right(), r.bottom());
    p.lineTo(r.right(), r.top() + tab * 2);
    p.lineTo(r.left() + r.width() * 0.45, r.top() + tab * 2);
    p.lineTo(r.left() + r.width() * 0.36, r.top() + tab);
    p.closeSubpath();
    return p;
}

} // namespace

bool WorkspaceSymbol::known(const QString& name) { return ownNames().contains(name) || Symbol::known(name); }

void WorkspaceSymbol::paint(QPainter& painter, const QString& name, const QRectF& frame, double points,
                            const QColor& color, bool bold)
{
    if (!ownNames().contains(name)) {
        Symbol::paint(painter, name, frame, points, color, bold);
        return;
    }
    // Paired with the restore() at the end, so the caller's pen, brush and render hints survive. A
    // branch that returned early would break the pair.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = points;
    // The frame does not clip or scale the symbol: 16 points in a 40 by 20 frame at the origin
    // gives the square from (12, 2) to (28, 18).
    const QRectF r(frame.center().x() - s / 2, frame.center().y() - s / 2, s, s);
    // At 20 points the line is 1.8 wide, or 2.6 in bold. The floor of 1 takes over below about 11
    // points, or about 8 in bold.
    QPen pen(color, std::max(1.0, s * (bold ? 0.13 : 0.09)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    if (name == "plus") {
        painter.drawLine(QPointF(c.x(), r.top() + s * 0.1), QPointF(c.x(), r.bottom() - s * 0.1));
        painter.drawLine(QPointF(r.left() + s * 0.1, c.y()), QPointF(r.right() - s * 0.1, c.y()));
    } else if (name == "gearshape") {
        // Eight teeth, 45 degrees apart, run from the outer ring at 0.32 s to 0.48 s, just inside
        // the square's half side of 0.5 s.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            painter.drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.32,
                             c + QPointF(std::cos(a), std::sin(a)) * s * 0.48);
        }
        painter.drawEllipse(c, s * 0.32, s * 0.32);
        painter.drawEllipse(c, s * 0.12, s * 0.12);
    } else if (name == "folder" || name == "folder.badge.plus") {
        painter.drawPath(folder(r.adjusted(0, s * 0.12, 0, -s * 0.1)));
        if (name == "folder.badge.plus") {
            const QPointF b(r.right() - s * 0.3, r.bottom() - s * 0.32);
            painter.drawLine(b + QPointF(-s * 0.14, 0), b + QPointF(s * 0.14, 0));
            painter.drawLine(b + QPointF(0, -s * 0.14), b + QPointF(0, s * 0.14));
        }
    } else if (name == "doc.on.doc") {
        painter.drawRoundedRect(QRectF(r.left() + s * 0.3, r.top() + s * 0.05, s * 0.6, s * 0.7), s * 0.1, s * 0.1);
        painter.drawRoundedRect(QRectF(r.left() + s * 0.1, r.top() + s * 0.25, s * 0.6, s * 0.7), s * 0.1, s * 0.1);
    } else if (name == "terminal") {
        painter.drawRoundedRect(r.adjusted(0, s * 0.1, 0, -s * 0.1), s * 0.12, s * 0.12);
        painter.drawPolyline(QPolygonF{QPointF(r.left() + s * 0.22, c.y() - s * 0.14), QPointF(r.left() + s * 0.38, c.y()),
                                       QPointF(r.left() + s * 0.22, c.y() + s * 0.14)});
        painter.drawLine(QPointF(c.x(), c.y() + s * 0.16), QPointF(r.right() - s * 0.2, c.y() + s * 0.16));
    } else if (name == "magnifyingglass") {
        painter.drawEllipse(QPointF(r.left() + s * 0.42, r.top() + s * 0.42), s * 0.3, s * 0.3);
        painter.drawLine(QPointF(r.left() + s * 0.64, r.top() + s * 0.64), QPointF(r.right() - s * 0.06, r.bottom() - s * 0.06));
    } else if (name == "bolt" || name == "bolt.fill") {
        // Both bolts use this width in place of the one chosen above, so bold makes no difference
        // to them.
        pen.setWidthF(std::max(1.0, s * 0.08));
        painter.setPen(pen);
        if (name == "bolt.fill")
            painter.setBrush(color);
        painter.drawPath(bolt(r));
    } else if (name == "chevron.down") {
        painter.drawPolyline(QPolygonF{QPointF(r.left() + s * 0.15, r.top() + s * 0.35), QPointF(c.x(), r.top() + s * 0.68),
                                       QPointF(r.right() - s * 0.15, r.top() + s * 0.35)});
    } else if (name == "ellipsis") {
        // The dots are filled without a pen, as an outline would make them larger than their
        // radius of 0.08 s.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int i = -1; i <= 1; ++i)
            painter.drawEllipse(c + QPointF(i * s * 0.34, 0), s * 0.08, s * 0.08);
    } else if (name == "scribble") {
        QPainterPath p;
        p.moveTo(r.left() + s * 0.05, r.top() + s * 0.6);
        p.cubicTo(r.left() + s * 0.25, r.top() + s * 0.1, r.left() + s * 0.4, r.top() + s * 0.15, r.left() + s * 0.35, r.top() + s * 0.55);
        p.cubicTo(r.left() + s * 0.3, r.top() + s * 0.95, r.left() + s * 0.6, r.top() + s * 0.85, r.left() + s * 0.62, r.top() + s * 0.45);
        p.cubicTo(r.left() + s * 0.64, r.top() + s * 0.15, r.left() + s * 0.85, r.top() + s * 0.2, r.right() - s * 0.05, r.top() + s * 0.55);
        painter.drawPath(p);
    }
    painter.restore();
}

} // namespace Pemblit
