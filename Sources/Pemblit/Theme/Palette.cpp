/*
 * Gives the current theme's colours as QColor values, looked up in the shared store on every call,
 * so a colour kept by a caller does not follow a theme change.
 */
#include "Pemblit/Theme/Palette.h"

namespace Pemblit {

ThemeStore& Palette::store()
{
    // Allocated once and not deleted, so the store stays valid during the destruction of static
    // objects at exit.
    static ThemeStore* store = [] {
        const auto pet = Theme::launchPet();
        return new ThemeStore(pet ? Theme::of(*pet) : Theme::clover());
    }();
    return *store;
}

QColor Palette::color(uint32_t rgb)
{
    // 0xEDF1F6 splits into 237, 241 and 246; alpha is opaque.
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QColor Palette::background() { return color(store().theme().background); }
QColor Palette::surface() { return color(store().theme().surface); }
QColor Palette::text() { return color(store().theme().text); }
QColor Palette::secondary() { return color(store().theme().secondary); }
QColor Palette::tertiary() { return color(store().theme().tertiary); }
QColor Palette::accent() { return color(store().theme().accent); }
QColor Palette::onAccent() { return color(store().theme().onAccent); }
QColor Palette::error() { return QColor::fromRgbF(0.86f, 0.36f, 0.34f, 1.0f); }

} // namespace Pemblit
