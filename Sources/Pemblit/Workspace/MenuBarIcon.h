#pragma once

#include "Moppetry/BotAvatarType.h"

#include <QImage>
#include <QPainterPath>

namespace Pemblit {

// The tray glyph of a pet: its body's silhouette, parts made solid, with the two eyes cut out,
// fitted into an 18 × 18 canvas (y down) with its longer side 16.
class MenuBarIcon {
public:
    MenuBarIcon() = delete;
    static constexpr double canvas = 18;
    static constexpr double longerSide = 16;
    static QPainterPath glyph(Moppetry::BotAvatarType type);
    // The glyph filled with `color` (black: a template that the tray tints) at the device pixel ratio.
    static QImage image(Moppetry::BotAvatarType type, const QColor& color = Qt::black, double devicePixelRatio = 2);
};

} // namespace Pemblit
