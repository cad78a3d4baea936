#pragma once

#include "Pemblit/Theme/Theme.h"

#include <QPalette>

namespace Pemblit {

// The application's light or dark appearance, taken from the pet's theme rather than from the
// desktop's: the widget palette in the theme's colours.
class AppAppearance {
public:
    static QPalette palette(const Theme& theme);
    // Applies the theme's palette to the whole application.
    static void apply(const Theme& theme);
};

} // namespace Pemblit
