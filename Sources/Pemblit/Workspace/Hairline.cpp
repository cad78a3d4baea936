#include "Pemblit/Workspace/Hairline.h"

#include "Pemblit/Views/ViewPaint.h"

#include <QPainter>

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
    if (m_orientation == Qt::Horizontal)
        p.fillRect(QRectF(0, (height() - 1) / 2, width(), 1), ViewPaint::hairline());
    else
        p.fillRect(rect(), ViewPaint::hairline());
}

} // namespace Pemblit
