/*
 * Adds a caption below the picture of a PictureTile and keeps the image and its number for
 * callers.
 */
#include "Pemblit/Views/PromptImageTile.h"

#include "Pemblit/Views/PictureButton.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Pemblit {

PromptImageTile::PromptImageTile(PromptImage image, int number, QWidget* parent)
    : PictureTile(image.imagePath, QStringLiteral("Image unavailable"), true, QMargins(8, 8, 8, 8), parent),
      m_image(std::move(image)), m_number(number)
{
    picture()->setAccessibleName(QStringLiteral("Open image %1").arg(number));
    const QString caption = QString::fromStdString(m_image.caption());
    m_caption = ViewPaint::label(QString(), ViewPaint::font(10), this, true);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_caption->setToolTip(ViewPaint::plainToolTip(caption));
    // At most four lines; the whole caption stays in the help text.
    const QFontMetrics m(m_caption->font());
    // With a line spacing of 12 the label stops at 48, and longer text is cut there.
    m_caption->setMaximumHeight(4 * m.lineSpacing());
    m_caption->setText(caption);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column()->addWidget(m_caption);
    // Spare height goes below the caption, keeping it close to the picture.
    column()->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace Pemblit
