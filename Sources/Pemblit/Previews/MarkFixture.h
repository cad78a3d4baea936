#pragma once

#include "Pemblit/Ink/InkStroke.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <vector>

namespace Pemblit::PreviewRenderer {

// A small sample web page that stands in for one display's screenshot, and the five ink marks
// drawn over it during one request. Coordinates are points from the page's top-left corner.
class MarkFixture : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF pageSize{760, 480};
    static constexpr int scale = 2;
    static constexpr int markCount = 5;
    static constexpr const char* eyebrow = "A LITTLE SPACE FOR YOUR NEXT BIG IDEA";
    static constexpr const char* headline = "Good things take a little room.";
    static constexpr const char* button = "Find your flow ↗";
    static constexpr const char* cardLine = "Small steps add up.";
    static const std::vector<QString>& cardTitles();

    explicit MarkFixture(QWidget* parent = nullptr);

    // The display every mark is drawn on: the whole page.
    static QRectF display() { return QRectF(QPointF(0, 0), pageSize); }
    // The page drawn at two pixels per point (1520 × 960); null when it could not be drawn.
    static QImage screen();
    // The points of each stroke of mark `number` (1…5); empty for any other number.
    static std::vector<std::vector<QPointF>> strokePoints(int number);
    // Those strokes as ink of the request "demo", not yet captured by their mark.
    static std::vector<InkStroke> strokes(int number);
    // Width of `text` in the eyebrow's font.
    static double eyebrowWidth(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Pemblit::PreviewRenderer
