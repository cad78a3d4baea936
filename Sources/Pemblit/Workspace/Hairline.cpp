#include "Pemblit/Workspace/Hairline.h"

#include "Pemblit/Views/ViewPaint.h"

#include <QPainter>

#include <algorithm>

namespace Pemblit {

Hairline::Hairline(QWidget* parent, Qt::Orientation orientation, int room) : QWidget(parent), m_orientation(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(room);
    else
        setFixedWidth(1);
    ViewPaint::followTheme(this);
}

void Hairline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_orientation == Qt::Horizontal) {
        p.fillRect(QRectF(0, (height() - 1) / 2, width(), 1), ViewPaint::hairline());
        return;
    }
    // The painter hands a translucent fill of more than 95 device rows to worker threads, starting
    // them on the window's first frame; bands of 64 rows are filled in place, with the same pixels.
    const int band = std::max(1, int(64 / p.device()->devicePixelRatioF()));
    for (int y = 0; y < height(); y += band)
        p.fillRect(QRect(0, y, width(), std::min(band, height() - y)), ViewPaint::hairline());
}

} // namespace Pemblit
