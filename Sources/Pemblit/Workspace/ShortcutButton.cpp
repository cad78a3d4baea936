/*
 * Sizes the button from its current look and text with a floor under the label width: with side
 * insets of 10, a 40-point label gives 56 + 20 = 76.
 */
#include "Pemblit/Workspace/ShortcutButton.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace Pemblit {

ShortcutButton::ShortcutButton(Style style, QWidget* parent) : StyledButton(QString(), std::move(style), parent)
{
    setLabelAlignment(Qt::AlignHCenter);
}

QSize ShortcutButton::sizeHint() const
{
    const ButtonLook l = currentLook();
    const QFontMetricsF m(l.font);
    const double label = std::max(minimumLabelWidth, m.horizontalAdvance(text()));
    return {int(std::ceil(label + 2 * l.insetX)), int(std::ceil(m.height() + 2 * l.insetY))};
}

} // namespace Pemblit
