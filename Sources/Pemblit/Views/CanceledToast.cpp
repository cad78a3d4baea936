/*
 * Lays out and paints a capsule with a text and an undo button, centred as one group. The button
 * is a child widget placed in resizeEvent, while the text is drawn in paintEvent, so both work out
 * the same widths and left edge. A click on the button goes straight to the model's undoCancel.
 */
#include "Pemblit/Views/CanceledToast.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/TextButton.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Pemblit {

namespace {
QString canceledText() { return QStringLiteral("Canceled"); }
} // namespace

CanceledToast::CanceledToast(AppModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    m_undo = new TextButton(QStringLiteral("Undo"), ViewPaint::font(12, QFont::DemiBold), Palette::text(), this);
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        // The model is held by a QPointer, so a click after its destruction does nothing.
        if (m_model)
            m_model->undoCancel();
    });
    // The button was given a fixed colour when it was made, so each theme change has to hand it
    // the new one.
    connect(&Palette::store(), &ThemeStore::themeChanged, this, [this] { m_undo->setColor(Palette::text()); });
    ViewPaint::followTheme(this);
    setFixedHeight(stripHeight);
}

QSize CanceledToast::sizeHint() const
{
    const double w = QFontMetricsF(ViewPaint::font(12, QFont::Medium)).horizontalAdvance(canceledText());
    return {int(std::ceil(14 + w + 10 + m_undo->sizeHint().width() + 14)), stripHeight};
}

void CanceledToast::resizeEvent(QResizeEvent*)
{
    const QSize u = m_undo->sizeHint();
    const double w = QFontMetricsF(ViewPaint::font(12, QFont::Medium)).horizontalAdvance(canceledText());
    // The group is text, a gap of 10 and the button. With a strip 200 wide, a text of 50 and a
    // button of 30, the total is 90, the text starts at 55 and the button at 115. Change the gap
    // or font here and in sizeHint and paintEvent together.
    const double total = w + 10 + u.width();
    const double left = (width() - total) / 2;
    m_undo->setGeometry(int(std::lround(left + w + 10)), (stripHeight - u.height()) / 2, u.width(), u.height());
}

void CanceledToast::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surface());
    p.drawPath(ViewPaint::capsule(r));
    ViewPaint::strokeInside(p, r, r.height() / 2, ViewPaint::outline());
    p.setFont(ViewPaint::font(12, QFont::Medium));
    p.setPen(Palette::secondary());
    const double w = QFontMetricsF(p.font()).horizontalAdvance(canceledText());
    const double total = w + 10 + m_undo->sizeHint().width();
    // The extra point of width keeps rounding in the text layout from cutting the last letter.
    p.drawText(QRectF((width() - total) / 2, 0, w + 1, stripHeight), Qt::AlignLeft | Qt::AlignVCenter, canceledText());
}

} // namespace Pemblit
