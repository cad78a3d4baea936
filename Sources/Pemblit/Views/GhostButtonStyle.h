#pragma once

#include "Pemblit/Views/ButtonLook.h"

namespace Pemblit {

// Secondary and toggle actions: an outlined capsule, filled with the accent when on.
struct GhostButtonStyle {
    QColor tint;
    bool on = false;
    ButtonLook look(bool pressed, bool enabled) const;
};

} // namespace Pemblit
