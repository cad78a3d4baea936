/*
 * Sets up a picture tile with a caption line under it. The base class gets a bottom margin large
 * enough for that line, and paintOver draws the symbol and the caption into the space, so the
 * margins and the painting must use the same numbers.
 */
#include "Pemblit/Views/AttachmentTile.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PictureButton.h"
#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QPainter>

namespace Pemblit {

// The base is initialised before the members, so imagePath is read before the attachment is moved;
// the body must use m_attachment. The bottom margin of 27 is 8 of padding, a gap of 5 and 14 for
// the caption.
AttachmentTile::AttachmentTile(EditAttachment attachment, QString caption, QWidget* parent)
    : PictureTile(attachment.imagePath, QStringLiteral("Screenshot unavailable"), false,
                  QMargins(8, 8, 8, 8 + 5 + 14), parent),
      m_attachment(std::move(attachment)), m_caption(std::move(caption))
{
    picture()->setFixedWidth(pictureWidth);
    picture()->setAccessibleName(m_attachment.isMark() ? QStringLiteral("Open mark")
                                                       : QStringLiteral("Open screenshot"));
    setFixedWidth(pictureWidth + 16);
    setAccessibleName(m_caption);
}

void AttachmentTile::paintOver(QPainter& p)
{
    // The caption line under the picture, with the mark's pencil or the screenshot's photo.
    const QRectF line(8, height() - 8 - 14, pictureWidth, 14);
    // The symbol spans x 8 to 20 and the text starts at 24, which leaves 132 of the 148 points
    // before it is elided.
    Symbol::paint(p, symbol(), QRectF(line.left(), line.top() + 1, 12, 12), 11, Palette::text());
    p.setFont(ViewPaint::font(11));
    p.setPen(Palette::text());
    ViewPaint::elided(p, line.adjusted(16, 0, 0, 0), m_caption, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace Pemblit
