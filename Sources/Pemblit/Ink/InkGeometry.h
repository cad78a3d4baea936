#pragma once

#include "Pemblit/Ink/InkStroke.h"
#include "Pemblit/Ink/MarkText.h"
#include "Pemblit/Ink/TextLine.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace Pemblit {

using InkPoints = std::vector<QPointF>;

// Pure geometry on ink: classification, the text a mark points at, close-ups, badges, drawing.
namespace InkGeometry {

struct Arrow {
    QPointF tail;
    QPointF head;
    bool operator==(const Arrow&) const = default;
};

// The classifier's result.
struct Form {
    enum class Kind { line, cross, loop, other, arrow };
    Kind kind = Kind::other;
    Arrow arrow; // for `arrow` only
    bool operator==(const Form& o) const { return kind == o.kind && (kind != Kind::arrow || arrow == o.arrow); }
};

QColor color();

double length(const InkPoints& points);
// The smallest rectangle holding the points grown by 2 on every side; null (QRectF()) when empty.
QRectF bounds(const InkPoints& points);
QRectF bounds(const std::vector<InkPoints>& strokes);
double chord(const InkPoints& points);
bool crosses(const InkPoints& a, const InkPoints& b);
bool isLoop(const InkPoints& points);
std::optional<Arrow> drawnArrow(const InkPoints& points);
std::optional<Arrow> arrow(const std::vector<InkPoints>& strokes);
Form form(const std::vector<InkPoints>& strokes);

MarkText markText(const std::vector<TextLine>& lines, const std::vector<InkPoints>& strokes);
QStringList textNear(const std::vector<TextLine>& lines, const QRectF& mark);
bool encloses(const InkPoints& polygon, QPointF point);
QRectF closeUp(const QRectF& mark, const QRectF& display);
QRectF badgePlace(const std::vector<InkPoints>& strokes, const std::vector<QRectF>& avoiding,
                  const std::vector<QRectF>& badges, const QRectF& area);
QPainterPath path(const InkPoints& points);
// Draws the strokes as seen in a captured image of `area` sized `imageSize` pixels.
void draw(const std::vector<InkStroke>& strokes, QPainter& painter, const QRectF& area, QSizeF imageSize,
          bool labeled);

std::vector<InkPoints> pointsOf(const std::vector<InkStroke>& strokes);

} // namespace InkGeometry
} // namespace Pemblit
