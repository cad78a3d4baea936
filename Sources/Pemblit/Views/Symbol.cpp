/*
 * Draws each icon as strokes and fills from a fixed set of names, at whatever size the caller asks
 * for. The paint routine turns the size into a square centred in the frame and places almost all
 * shapes as fractions of that square, so an icon keeps its proportions as it grows. It then picks
 * a branch by comparing the name, and the painter's state is saved before and restored after, so
 * the caller's pen, brush and transform survive. The lookup routine answers from a separate table
 * that painting doesn't consult.
 */
#include "Pemblit/Views/Symbol.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Pemblit {

namespace {

// Kept by hand in step with the branches in paint: a name added in one place alone would either be
// reported as known and draw nothing, or draw while being reported as unknown.
const char* const names[] = {"pause.circle", "xmark", "checkmark", "pencil", "photo", "paperclip",
                             "checkmark.circle.fill", "exclamationmark.circle", "circle.dotted", "circle",
                             "record.circle", "stop.fill", "chevron.right", "terminal"};

} // namespace

// Compares the name with each entry in turn; the match is exact and case-sensitive, so "Circle" is
// not found although "circle" is.
bool Symbol::known(const QString& name)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

void Symbol::paint(QPainter& painter, const QString& name, const QRectF& frame, double points, const QColor& color,
                   bool bold)
{
    const double s = points;
    const QPointF c = frame.center();
    const QRectF box(c.x() - s / 2, c.y() - s / 2, s, s);
    // The stroke grows with the size but never drops below 1. At 11 points a normal line would be
    // 0.935 and is raised to 1, while a bold one is 1.54.
    const double line = std::max(1.0, s * (bold ? 0.14 : 0.085));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Maps fractions of the square to painter coordinates, with (0, 0) at its top left and (1, 1)
    // at its bottom right. In a 20-point square at (10, 10), at(0.5, 0.2) is (20, 14).
    auto at = [&](double x, double y) { return QPointF(box.x() + x * s, box.y() + y * s); };
    // A stroke straddles its path, so the circle is inset by half the line width to keep its outer
    // edge within the square.
    const QRectF ring = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);

    if (name == "xmark") {
        painter.drawLine(at(0.2, 0.2), at(0.8, 0.8));
        painter.drawLine(at(0.8, 0.2), at(0.2, 0.8));
    } else if (name == "checkmark") {
        QPainterPath p(at(0.14, 0.54));
        p.lineTo(at(0.4, 0.8));
        p.lineTo(at(0.88, 0.2));
        painter.drawPath(p);
    } else if (name == "chevron.right") {
        QPainterPath p(at(0.32, 0.12));
        p.lineTo(at(0.7, 0.5));
        p.lineTo(at(0.32, 0.88));
        painter.drawPath(p);
    } else if (name == "pause.circle") {
        painter.drawEllipse(ring);
        painter.drawLine(at(0.41, 0.33), at(0.41, 0.67));
        painter.drawLine(at(0.59, 0.33), at(0.59, 0.67));
    } else if (name == "circle") {
        painter.drawEllipse(ring);
    } else if (name == "circle.dotted") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const double r = ring.width() / 2;
        const double dot = std::max(0.8, s * 0.07);
        // Twelve dots stand 30 degrees apart (pi / 6) on the ring's path; their radius is at least
        // 0.8 so they stay visible at small sizes.
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            painter.drawEllipse(QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)), dot, dot);
        }
    } else if (name == "checkmark.circle.fill") {
        // The check is cut out of the disc on a layer of its own, so it shows what lies beneath.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The layer is sized in device pixels, rounded up with two to spare: 11 points at a ratio
        // of 2 gives 24 pixels a side. Setting the ratio on the image then lets the code below
        // draw in points.
        QImage layer(QSize(int(std::ceil(s * ratio)) + 2, int(std::ceil(s * ratio)) + 2),
                     QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing);
            lp.setPen(Qt::NoPen);
            lp.setBrush(color);
            lp.drawEllipse(QRectF(0, 0, s, s));
            // From here on drawing removes what the layer already holds, in proportion to the
            // pen's alpha. Black matters just for being opaque, and its colour never shows. Used
            // directly on the caller's painter, this mode would erase the background too.
            lp.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            lp.setPen(QPen(Qt::black, std::max(1.2, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            lp.setBrush(Qt::NoBrush);
            QPainterPath p(QPointF(0.29 * s, 0.52 * s));
            p.lineTo(QPointF(0.44 * s, 0.67 * s));
            p.lineTo(QPointF(0.72 * s, 0.35 * s));
            lp.drawPath(p);
        }
        painter.drawImage(box.topLeft(), layer);
    } else if (name == "exclamationmark.circle") {
        painter.drawEllipse(ring);
        painter.drawLine(at(0.5, 0.27), at(0.5, 0.57));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(at(0.5, 0.72), line * 0.7, line * 0.7);
    } else if (name == "record.circle") {
        painter.drawEllipse(ring);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, s * 0.24, s * 0.24);
    } else if (name == "stop.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(at(0.16, 0.16), at(0.84, 0.84)), s * 0.12, s * 0.12);
    } else if (name == "pencil") {
        // A pencil lying from bottom left to top right: body, tip and end cap.
        painter.save();
        painter.translate(c);
        // Works in a turned system whose x axis runs up to the right, so the negative x of the tip
        // ends up at the bottom left.
        painter.rotate(-45);
        const double len = s * 1.0, w = s * 0.26;
        QPainterPath body;
        body.addRect(QRectF(-len * 0.32, -w / 2, len * 0.7, w));
        painter.drawPath(body);
        QPainterPath tip(QPointF(-len * 0.32, -w / 2));
        tip.lineTo(QPointF(-len * 0.52, 0));
        tip.lineTo(QPointF(-len * 0.32, w / 2));
        painter.drawPath(tip);
        painter.restore();
    } else if (name == "photo") {
        const QRectF frame2(at(0.06, 0.18), at(0.94, 0.82));
        painter.drawRoundedRect(frame2, s * 0.1, s * 0.1);
        QPainterPath hill(at(0.14, 0.74));
        hill.lineTo(at(0.4, 0.46));
        hill.lineTo(at(0.58, 0.64));
        hill.lineTo(at(0.7, 0.54));
        hill.lineTo(at(0.86, 0.74));
        painter.drawPath(hill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(at(0.7, 0.34), s * 0.07, s * 0.07);
    } else if (name == "terminal") {
        // A window with a prompt: a chevron and the cursor's line.
        painter.drawRoundedRect(QRectF(at(0.06, 0.16), at(0.94, 0.84)), s * 0.12, s * 0.12);
        QPainterPath prompt(at(0.24, 0.37));
        prompt.lineTo(at(0.38, 0.5));
        prompt.lineTo(at(0.24, 0.63));
        painter.drawPath(prompt);
        painter.drawLine(at(0.46, 0.63), at(0.72, 0.63));
    } else if (name == "paperclip") {
        painter.save();
        painter.translate(c);
        painter.rotate(40);
        const double w = s * 0.3;
        QPainterPath p(QPointF(w / 2, -s * 0.05));
        p.lineTo(QPointF(w / 2, s * 0.3));
        // Angles start at three o'clock and a negative sweep runs clockwise on screen, so this arc
        // rounds the bottom from right to left. The next one rounds the top from left to right,
        // and the last line runs down inside the loop.
        p.arcTo(QRectF(-w / 2, s * 0.3 - w / 2, w, w), 0, -180);
        p.lineTo(QPointF(-w / 2, -s * 0.3));
        p.arcTo(QRectF(-w / 2 - w * 0.1, -s * 0.45, w * 1.2, w * 1.1), 180, -180);
        p.lineTo(QPointF(w * 0.65 - w / 2 + w * 0.1, s * 0.2));
        painter.drawPath(p);
        painter.restore();
    }
    painter.restore();
}

} // namespace Pemblit
