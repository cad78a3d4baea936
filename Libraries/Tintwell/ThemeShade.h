#pragma once

// Whether a theme setting (an enumeration with dark, light and automatic) draws dark: its own choice,
// or, set to follow, a window background's lightness on the 0...255 scale below the middle.
namespace Tintwell {

template <typename Theme> constexpr bool themeIsDark(Theme theme, int windowLightness)
{
    switch (theme) {
    case Theme::dark: return true;
    case Theme::light: return false;
    case Theme::automatic: break;
    }
    return windowLightness < 128;
}

} // namespace Tintwell
