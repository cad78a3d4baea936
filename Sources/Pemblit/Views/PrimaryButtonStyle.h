#pragma once

#include "Pemblit/Views/ButtonLook.h"

namespace Pemblit {

// The main action of a card or sheet: an accent capsule.
struct PrimaryButtonStyle {
    ButtonLook look(bool pressed, bool enabled) const;
};

} // namespace Pemblit
