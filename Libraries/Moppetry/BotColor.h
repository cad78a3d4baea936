#pragma once

#include <QColor>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Moppetry {

// The avatar library's colour: sRGB channels on a 0-255 scale, never clamped or rounded here, and the
// HSL triple the colour was built from when it came out of shade or mix.
struct BotColor {
    struct HSL {
        double h = 0; // degrees
        double s = 0; // percent
        double l = 0; // percent
        bool operator==(const HSL&) const = default;
    };

    double r = 0;
    double g = 0;
    double b = 0;
    std::optional<HSL> hsl;

    BotColor() = default;
    BotColor(double red, double green, double blue) : r(red), g(green), b(blue) {}

    // parseColor of the text; no value when it does not parse.
    static std::optional<BotColor> fromText(std::string_view text);
    // A platform colour taken to sRGB; an invalid colour gives mid grey.
    static BotColor fromQColor(const QColor& color);

    QColor color() const;
    QColor withAlpha(double opacity) const;

    double luminance() const;
    std::array<double, 3> linear() const;
    BotColor autoInk() const;

    BotColor shade(double dl, double ds) const;
    BotColor mix(const BotColor& other, double t) const;
    // The stored triple, or the colour's own triple rounded as shade(0, 0) rounds it.
    HSL hslTriple() const;

    static const BotColor& darkInk();
    static const BotColor& lightInk();

    bool operator==(const BotColor&) const = default;
};

std::size_t hashValue(const BotColor& color);

// Text colour in "#rgb", "#rrggbb", "rgb(...)" or "hsl(...)" form to components on the 0-255 scale.
std::optional<std::array<double, 3>> parseColor(std::string_view text);
// h, s, l as fractions to components on the 0-255 scale.
std::array<double, 3> hslToRgb(double h, double s, double l);
// Components on the 0-255 scale to h, s, l as fractions.
std::array<double, 3> rgbToHsl(double r, double g, double b);

// x·10 rounded half away from zero, over 10.
double round1(double x);

} // namespace Moppetry

template <>
struct std::hash<Moppetry::BotColor> {
    std::size_t operator()(const Moppetry::BotColor& color) const { return Moppetry::hashValue(color); }
};
