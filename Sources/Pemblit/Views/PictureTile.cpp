/*
 * Lays a picture button at the top of a column and paints the rounded background behind it.
 * Subclasses append widgets through column() or draw in paintOver(), which runs after the
 * background on the same painter. Refusals from the picture are passed on as the tile's own
 * signal.
 */
#include "Pemblit/Views/PictureTile.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PictureButton.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Pemblit {

PictureTile::PictureTile(std::optional<std::string> path, QString unavailable, bool boxed, QMargins margins,
                         QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(margins);
    m_column->setSpacing(5);
    m_picture = new PictureButton(std::move(path), std::move(unavailable), boxed, this);
    connect(m_picture, &PictureButton::refused, this, &PictureTile::refused);
    m_column->addWidget(m_picture);
    ViewPaint::followTheme(this);
}

void PictureTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ViewPaint::fillContinuous(p, QRectF(rect()), 7, Palette::background());
    paintOver(p);
}

} // namespace Pemblit
