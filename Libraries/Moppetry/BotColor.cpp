/*
 * Reads colours from text, converts them between RGB and HSL, and derives shades, mixes and ink
 * colours from them. Components stay on an unclamped 0-255 scale until withAlpha hands them to Qt.
 * shade and mix work in HSL, round the result to one decimal and go through fromHSL, which stores
 * that triple in the colour so that a later mix starts from it and not from converted RGB. The
 * stored triple counts in equality, so the hash covers it too.
 */
#include "Moppetry/BotColor.h"

#include "Moppetry/ColorScanner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace Moppetry {

namespace {

std::string_view trimmed(std::string_view text) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// A group such as "1.2.3" or "." is not a number and counts as 0.
double number(const std::string& group) {
    if (group.empty()) return 0;
    char* end = nullptr;
    double value = std::strtod(group.c_str(), &end);
    if (end != group.c_str() + group.size()) return 0;
    return value;
}

// The callers' thresholds, 0.03928 and 0.04045, part only components between about 10.02 and
// 10.31; whole numbers come out the same with either.
double linearised(double component, double threshold) {
    double c = component / 255.0;
    return c <= threshold ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

void mixHash(std::size_t& seed, double value) {
    if (value == 0) value = 0; // -0 hashes like 0
    seed ^= std::hash<double>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

BotColor fromHSL(double h, double s, double l) {
    auto rgb = hslToRgb(h / 360.0, s / 100.0, l / 100.0);
    BotColor result(rgb[0], rgb[1], rgb[2]);
    result.hsl = BotColor::HSL{h, s, l};
    return result;
}

} // namespace

double round1(double x) { return std::round(x * 10.0) / 10.0; }

std::optional<std::array<double, 3>> parseColor(std::string_view raw) {
    // Read by hand: building the equivalent regular expressions took longer than the first frame's
    // whole avatar setup.
    ColorScanner text(trimmed(raw));
    // A failed word takes nothing, so the tests for # and rgb below start from the same text.
    if (text.word("hsl")) {
        // The letter is optional and reading ends after the third component, so an alpha value in
        // the text is accepted and ignored.
        text.word("a");
        if (!text.character('(')) return std::nullopt;
        text.spaces();
        const auto h = text.digits();
        if (!h) return std::nullopt;
        text.word("deg");
        if (!text.separators()) return std::nullopt;
        const auto s = text.digits();
        if (!s || !text.character('%') || !text.separators()) return std::nullopt;
        const auto l = text.digits();
        if (!l || !text.character('%')) return std::nullopt;
        return hslToRgb(number(*h) / 360.0, number(*s) / 100.0, number(*l) / 100.0);
    }
    if (text.character('#')) {
        const std::string_view digits = text.rest();
        const bool hex = std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        // all_of is true for no digits at all, so the length check is what refuses a lone #.
        if (!hex || (digits.size() != 3 && digits.size() != 6)) return std::nullopt;
        std::string six(digits);
        // Doubling each digit turns 1af into 11aaff, which the shifts split into 17, 170 and 255.
        if (six.size() == 3) six = {six[0], six[0], six[1], six[1], six[2], six[2]};
        unsigned long v = std::strtoul(six.c_str(), nullptr, 16);
        return std::array<double, 3>{double((v >> 16) & 255), double((v >> 8) & 255), double(v & 255)};
    }
    if (text.word("rgb")) {
        text.word("a");
        if (!text.character('(')) return std::nullopt;
        text.spaces();
        const auto r = text.digits();
        if (!r || !text.separators()) return std::nullopt;
        const auto g = text.digits();
        if (!g || !text.separators()) return std::nullopt;
        const auto b = text.digits();
        if (!b) return std::nullopt;
        return std::array<double, 3>{number(*r), number(*g), number(*b)};
    }
    return std::nullopt;
}

std::array<double, 3> hslToRgb(double h, double s, double l) {
    if (s == 0) return {255 * l, 255 * l, 255 * l};
    // q and p are the highest and lowest channel values: hue 0 with s 1 and l 0.5 gives q = 1 and
    // p = 0, so red, read at t = 1/3, is 255.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    auto channel = [&](double t) {
        // Wrapping a tiny negative t can round to exactly 1; adding 1 and wrapping again turns
        // that into 0.
        t = t - std::floor(t);
        t += 1;
        t = t - std::floor(t);
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    return {255 * channel(h + 1.0 / 3), 255 * channel(h), 255 * channel(h - 1.0 / 3)};
}

std::array<double, 3> rgbToHsl(double r, double g, double b) {
    r /= 255;
    g /= 255;
    b /= 255;
    const double M = std::max({r, g, b});
    const double m = std::min({r, g, b});
    const double l = (M + m) / 2;
    // Greys leave here, before d = 0 could become a divisor.
    if (M == m) return {0, 0, l};
    const double d = M - m;
    const double s = l > 0.5 ? d / (2 - M - m) : d / (M + m);
    double h;
    // Adding 6 keeps the hue from going negative: 255, 0, 255 gives -1 + 6 = 5, which is 5/6 of
    // the circle or 300 degrees.
    if (M == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (M == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    return {h / 6, s, l};
}

std::optional<BotColor> BotColor::fromText(std::string_view text) {
    auto rgb = parseColor(text);
    if (!rgb) return std::nullopt;
    return BotColor((*rgb)[0], (*rgb)[1], (*rgb)[2]);
}

BotColor BotColor::fromQColor(const QColor& color) {
    if (!color.isValid()) return BotColor(128, 128, 128);
    QColor rgb = color.toRgb();
    return BotColor(rgb.redF() * 255, rgb.greenF() * 255, rgb.blueF() * 255);
}

QColor BotColor::color() const { return withAlpha(1); }

QColor BotColor::withAlpha(double opacity) const {
    // clamp passes NaN through, so NaN is turned into 0 first.
    auto unit = [](double v) { return float(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(r / 255), unit(g / 255), unit(b / 255), unit(opacity));
}

double BotColor::luminance() const {
    return 0.2126 * linearised(r, 0.03928) + 0.7152 * linearised(g, 0.03928) + 0.0722 * linearised(b, 0.03928);
}

std::array<double, 3> BotColor::linear() const {
    return {linearised(r, 0.04045), linearised(g, 0.04045), linearised(b, 0.04045)};
}

// Mid grey 128 has a luminance of about 0.22 and so takes the dark ink.
BotColor BotColor::autoInk() const { return luminance() < 0.13 ? lightInk() : darkInk(); }

BotColor BotColor::shade(double dl, double ds) const {
    auto [h, s, l] = rgbToHsl(r, g, b);
    const double l2 = std::clamp(l + dl, 0.0, 1.0);
    // Darkening adds a quarter of the drop to the saturation: dl -0.2 turns s 0.4 into 0.45.
    double s2 = s + ds + (dl < 0 ? -dl / 4 : 0);
    s2 = std::clamp(s2, 0.0, 1.0);
    return fromHSL(round1(h * 360), round1(s2 * 100), round1(l2 * 100));
}

BotColor::HSL BotColor::hslTriple() const {
    if (hsl) return *hsl;
    // shade returns through fromHSL, which sets hsl, so the dereference holds.
    return *shade(0, 0).hsl;
}

BotColor BotColor::mix(const BotColor& other, double t) const {
    const HSL a = hslTriple();
    const HSL o = other.hslTriple();
    // The hue moves straight between the two numbers: 350 and 10 meet at 180 when t is 0.5.
    return fromHSL(round1(a.h + (o.h - a.h) * t), round1(a.s + (o.s - a.s) * t), round1(a.l + (o.l - a.l) * t));
}

namespace {
// A colour written into the program: failing to read it is a fault of the program.
BotColor builtIn(std::string_view text) {
    auto parsed = BotColor::fromText(text);
    if (!parsed) std::abort();
    return *parsed;
}
} // namespace

const BotColor& BotColor::darkInk() {
    static const BotColor ink = builtIn("#1E1A33");
    return ink;
}

const BotColor& BotColor::lightInk() {
    static const BotColor ink = builtIn("#F7F5F2");
    return ink;
}

std::size_t hashValue(const BotColor& color) {
    std::size_t seed = 0;
    mixHash(seed, color.r);
    mixHash(seed, color.g);
    mixHash(seed, color.b);
    // The 0 or 1 marks whether a triple follows, since two colours with equal RGB are unequal when
    // only one has it.
    if (!color.hsl) {
        mixHash(seed, 0);
    } else {
        mixHash(seed, 1);
        mixHash(seed, color.hsl->h);
        mixHash(seed, color.hsl->s);
        mixHash(seed, color.hsl->l);
    }
    return seed;
}

} // namespace Moppetry
