/*
 * Paints a single line of capitals in a small, spaced font. sizeHint() and paintEvent() both go
 * through captionFont() and shownText(), so the measured text is the painted one; change the font
 * or case there.
 */
#include "Pemblit/Views/SectionLabel.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Pemblit {

SectionLabel::SectionLabel(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
{
    // Assistive tools get the title as written, not in capitals.
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ViewPaint::followTheme(this);
}

QFont SectionLabel::captionFont()
{
    QFont f = ViewPaint::font(10, QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return f;
}

QSize SectionLabel::sizeHint() const
{
    QFontMetricsF m(captionFont());
    // Rounded up, since cutting off the fraction could clip the last letter.
    return {int(std::ceil(m.horizontalAdvance(shownText()))), int(std::ceil(m.height()))};
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(captionFont());
    p.setPen(Palette::tertiary());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace Pemblit
