/*
 * Works out colours, insets and opacity for one state of the button: on fills it with the accent
 * and drops the outline, off keeps the outline and fills only while pressed, and disabled fades
 * the whole to 0.4.
 */
#include "Pemblit/Views/GhostButtonStyle.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

namespace Pemblit {

ButtonLook GhostButtonStyle::look(bool pressed, bool enabled) const
{
    ButtonLook l;
    l.font = ViewPaint::font(12, QFont::Medium);
    l.insetX = 12;
    l.insetY = 6;
    l.label = on ? Palette::onAccent() : tint;
    if (on)
        l.fill = ViewPaint::alpha(Palette::accent(), pressed ? 0.8 : 1.0);
    else
        l.fill = pressed ? ViewPaint::alpha(Palette::text(), 0.08) : QColor(Qt::transparent);
    l.border = on ? QColor(Qt::transparent) : ViewPaint::outline();
    l.capsuleHit = true;
    l.opacity = enabled ? 1.0 : 0.4;
    return l;
}

} // namespace Pemblit
