#include "Pemblit/Views/PromptImageTile.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PictureButton.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Pemblit {

PromptImageTile::PromptImageTile(PromptImage image, int number, QWidget* parent)
    : QWidget(parent), m_image(std::move(image)), m_number(number)
{
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(5);
    m_picture = new PictureButton(m_image.imagePath, QStringLiteral("Image unavailable"), true, this);
    m_picture->setAccessibleName(QStringLiteral("Open image %1").arg(number));
    connect(m_picture, &PictureButton::refused, this, &PromptImageTile::refused);
    column->addWidget(m_picture);
    const QString caption = QString::fromStdString(m_image.caption());
    m_caption = ViewPaint::label(QString(), ViewPaint::font(10), this, true);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_caption->setToolTip(ViewPaint::plainToolTip(caption));
    // At most four lines; the whole caption stays in the help text.
    const QFontMetrics m(m_caption->font());
    m_caption->setMaximumHeight(4 * m.lineSpacing());
    m_caption->setText(caption);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_caption);
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ViewPaint::followTheme(this);
}

void PromptImageTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ViewPaint::fillContinuous(p, QRectF(rect()), 7, Palette::background());
}

} // namespace Pemblit
