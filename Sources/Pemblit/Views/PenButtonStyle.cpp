/*
 * Computes the look from `on` and `pressed`: the pen being on swaps a transparent, outlined
 * capsule for an accent fill without a border.
 */
#include "Pemblit/Views/PenButtonStyle.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

namespace Pemblit {

ButtonLook PenButtonStyle::look(bool pressed, bool) const
{
    ButtonLook l;
    l.font = ViewPaint::font(12, QFont::DemiBold);
    l.insetX = 15;
    l.insetY = 9;
    l.label = on ? Palette::onAccent() : Palette::text();
    l.fill = on ? Palette::accent() : QColor(Qt::transparent);
    // Off, the outline is what shows the button's extent.
    l.border = on ? QColor(Qt::transparent) : ViewPaint::outline();
    l.capsuleHit = true;
    l.opacity = pressed ? 0.8 : 1.0;
    return l;
}

} // namespace Pemblit
