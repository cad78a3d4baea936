#include "Pemblit/Workspace/CardSurface.h"

#include "Pemblit/Presence/Presence.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Pemblit {

QHBoxLayout* CardSurface::petRow(AppModel& model)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(22);
    // The slot keeps the pet's place in the row, 16 points shorter than the pet; the pet itself
    // belongs to the card so that it can overhang the slot (and its canvas the square).
    auto* slot = new QWidget(this);
    slot->setFixedSize(72, 56);
    row->addWidget(slot, 0, Qt::AlignTop);
    auto* presence = new Presence(model, 72, true, this);
    presence->moveSquareTo(QPoint(20, 20 - 8));
    presence->lower();
    return row;
}

QVBoxLayout* CardSurface::contentColumn()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pet animates over the card: its surface is drawn once per size and theme.
    m_cache.draw(painter, *this, QString(), [this](QPainter& p) { ViewPaint::card(p, QRectF(rect()), 16); });
}

} // namespace Pemblit
