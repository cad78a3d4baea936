#include "Pemblit/Workspace/CardSurface.h"

#include "Pemblit/Views/ViewPaint.h"

#include <QPainter>

namespace Pemblit {

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ViewPaint::card(p, QRectF(rect()), 16);
}

} // namespace Pemblit
