/*
 * Fills in the look of an accent button for a given pressed and enabled state.
 */
#include "Pemblit/Views/PrimaryButtonStyle.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

namespace Pemblit {

ButtonLook PrimaryButtonStyle::look(bool pressed, bool enabled) const
{
    ButtonLook l;
    l.font = ViewPaint::font(12, QFont::DemiBold);
    l.insetX = 15;
    l.insetY = 9;
    l.label = Palette::onAccent();
    l.fill = Palette::accent();
    l.border = Qt::transparent;
    l.capsuleHit = false;
    // Disabled wins over pressed, so a disabled button stays at 0.4 even when held down.
    l.opacity = !enabled ? 0.4 : pressed ? 0.8 : 1.0;
    return l;
}

} // namespace Pemblit
