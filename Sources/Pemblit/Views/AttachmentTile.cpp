#include "Pemblit/Views/AttachmentTile.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PictureButton.h"
#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace Pemblit {

AttachmentTile::AttachmentTile(EditAttachment attachment, QString caption, QWidget* parent)
    : QWidget(parent), m_attachment(std::move(attachment)), m_caption(std::move(caption))
{
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8 + 5 + 14);
    column->setSpacing(5);
    m_picture = new PictureButton(m_attachment.imagePath, QStringLiteral("Screenshot unavailable"), false, this);
    m_picture->setFixedWidth(pictureWidth);
    m_picture->setAccessibleName(m_attachment.isMark() ? QStringLiteral("Open mark") : QStringLiteral("Open screenshot"));
    connect(m_picture, &PictureButton::refused, this, &AttachmentTile::refused);
    column->addWidget(m_picture);
    setFixedWidth(pictureWidth + 16);
    setAccessibleName(m_caption);
    ViewPaint::followTheme(this);
}

void AttachmentTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ViewPaint::fillContinuous(p, QRectF(rect()), 7, Palette::background());
    // The caption line under the picture, with the mark's pencil or the screenshot's photo.
    const QRectF line(8, height() - 8 - 14, pictureWidth, 14);
    Symbol::paint(p, symbol(), QRectF(line.left(), line.top() + 1, 12, 12), 11, Palette::text());
    p.setFont(ViewPaint::font(11));
    p.setPen(Palette::text());
    ViewPaint::elided(p, line.adjusted(16, 0, 0, 0), m_caption, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace Pemblit
