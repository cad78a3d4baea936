#pragma once

#include "Pemblit/Views/ButtonLook.h"

namespace Pemblit {

// The text button that switches the ink pen; it has no disabled look.
struct PenButtonStyle {
    bool on = false;
    ButtonLook look(bool pressed, bool enabled) const;
};

} // namespace Pemblit
