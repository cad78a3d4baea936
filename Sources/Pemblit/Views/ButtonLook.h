#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>

namespace Pemblit {

// How a capsule button is drawn for one pressed / enabled moment.
struct ButtonLook {
    QFont font;
    double insetX = 0; // around the label
    double insetY = 0;
    QColor label;
    QColor fill;       // transparent for none
    QColor border;     // transparent for none; 1 point inside the capsule
    bool capsuleHit = false; // the whole capsule takes clicks, not only the drawn parts
    double opacity = 1;
};

} // namespace Pemblit
