/*
 * Draws the text itself while the field is idle and hands painting back to QLineEdit once it has
 * focus or a selection. Only the painted string is ever shortened; the stored text stays whole, so
 * the switch needs no change to the contents.
 */
#include "Pemblit/Workspace/CommandField.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace Pemblit {

namespace {

// QLineEdit's own space between its contents rectangle and the text.
constexpr int lineEditMargin = 2;

} // namespace

CommandField::CommandField(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // A selection can come or go without a focus change, and it decides which of the two ways of
    // drawing applies, so the whole field is repainted.
    connect(this, &QLineEdit::selectionChanged, this, qOverload<>(&QWidget::update));
}

QRectF CommandField::textRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return QRectF(contents.marginsRemoved(textMargins())).adjusted(lineEditMargin, 0, -lineEditMargin, 0);
}

bool CommandField::showsWhole() const { return hasFocus() || hasSelectedText(); }

QString CommandField::shownText() const
{
    if (showsWhole())
        return text();
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void CommandField::paintEvent(QPaintEvent* event)
{
    if (showsWhole()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace Pemblit
