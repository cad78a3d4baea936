/*
 * Supplies body and part outlines, first as SVG path text and then as parsed, shared paths. A type
 * is mapped to its text, either a literal or one generated on demand, and botAvatarPath parses
 * that text through a process-wide cache keyed by the text itself. Asking for a single shape
 * generates only that outline, while botAvatarShapePaths generates all of them to fill its map.
 * The texts live in function-local statics, so references and pointers to them stay valid while
 * the program runs.
 */
#include "Moppetry/BotAvatarShapes.h"

#include "Moppetry/SVGPathParser.h"
#include "Moppetry/SharedPath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace Moppetry {

namespace {

// The four long outlines are generated rather than written out: knots at equal angular steps around
// (50, 50) on a radius function, joined by closed Catmull-Rom cubics (each knot's tangent runs
// parallel to the chord of its neighbours). That keeps them smooth, puts the knots exactly where the
// axis points must be, and gives the same text on every run. Coordinates carry two decimals.
std::string generatedOutline(int knots, const std::function<double(double)>& radius) {
    std::vector<double> xs(static_cast<size_t>(knots)), ys(static_cast<size_t>(knots));
    for (int k = 0; k < knots; ++k) {
        const double theta = 2 * std::numbers::pi * k / knots;
        const double r = radius(theta);
        // Knots are rounded before the control points are derived from them, so the curve is
        // computed from the same knots that the text contains.
        xs[size_t(k)] = std::round((50 + r * std::cos(theta)) * 100) / 100;
        ys[size_t(k)] = std::round((50 + r * std::sin(theta)) * 100) / 100;
    }
    // Wraps the index so the outline closes on itself. C++ keeps the sign of a remainder, hence
    // the second addition: with 48 knots, -1 gives 47 and 49 gives 1.
    auto at = [&](const std::vector<double>& v, int k) { return v[size_t(((k % knots) + knots) % knots)]; };
    auto fmt = [](double v) {
        char buffer[32];
        // Adding 0.0 turns a negative zero into a positive one. Two decimals are printed, so the
        // trimming of zeros below stops at the point at the latest: 50.00 becomes 50 and 43.50
        // becomes 43.5.
        std::snprintf(buffer, sizeof buffer, "%.2f", v + 0.0);
        std::string s = buffer;
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        // A tiny negative value such as -0.001 prints as -0.00 and is trimmed to this.
        if (s == "-0") s = "0";
        return s;
    };
    std::string text = "M" + fmt(xs[0]) + " " + fmt(ys[0]);
    for (int k = 0; k < knots; ++k) {
        // The tangent at a knot is half the chord between its neighbours, and a cubic's control
        // point lies a third of the tangent away, which gives the division by 6. Both segments
        // meeting at a knot use the same tangent, so there is no corner.
        const double c1x = at(xs, k) + (at(xs, k + 1) - at(xs, k - 1)) / 6;
        const double c1y = at(ys, k) + (at(ys, k + 1) - at(ys, k - 1)) / 6;
        const double c2x = at(xs, k + 1) - (at(xs, k + 2) - at(xs, k)) / 6;
        const double c2y = at(ys, k + 1) - (at(ys, k + 2) - at(ys, k)) / 6;
        text += "C" + fmt(c1x) + " " + fmt(c1y) + " " + fmt(c2x) + " " + fmt(c2y) + " " + fmt(at(xs, k + 1)) + " " +
                fmt(at(ys, k + 1));
    }
    // The last segment already ends on knot 0, so the close adds no visible edge.
    return text + "Z";
}

// Rounded square: a superellipse of radius 43 whose diagonal knot sits at 35.07 from the centre.
std::string squareOutline() {
    // The exponent n, about 3.4, is solved from the diagonal: at 45 degrees x and y both become 43
    // * 2^(-1/n) = 35.07, so that knot lands on (85.07, 85.07). With 64 knots it is knot 8.
    const double a = 43, n = std::log(2.0) / std::log(43 / 35.07);
    return generatedOutline(64, [=](double theta) {
        // The absolute values are needed because pow of a negative base with a fractional exponent
        // is NaN.
        const double c = std::abs(std::cos(theta)), s = std::abs(std::sin(theta));
        const double x = a * std::pow(c, 2 / n), y = a * std::pow(s, 2 / n);
        return std::hypot(x, y);
    });
}

// Fourier radius r = A + B cos + C sin + D cos 2 + E sin 3 + F sin 2 + G sin 4: the sin 2 and sin 4
// terms vanish on the axes, so they make the outline irregular without moving the axis knots.
std::function<double(double)> fourier(double A, double B, double C, double D, double E, double F, double G) {
    return [=](double t) {
        return A + B * std::cos(t) + C * std::sin(t) + D * std::cos(2 * t) + E * std::sin(3 * t) +
               F * std::sin(2 * t) + G * std::sin(4 * t);
    };
}

// Axis radii right, down, left, up give A..E (E fixed): r(0) = A+B+D, r(90) = A+C-D-E,
// r(180) = A-B+D, r(270) = A-C-D+E.
std::function<double(double)> irregular(double right, double down, double left, double up, double E, double F,
                                        double G) {
    // Opposite radii give B and C by their difference, and A + D and A - D by their mean. For the
    // blob (43.92, 39.57, 39.09, 33.42, E = 1) this makes A = 39, B = 2.415, C = 4.075 and D =
    // 2.505; checking down, 39 + 4.075 - 2.505 - 1 = 39.57.
    const double AplusD = (right + left) / 2, B = (right - left) / 2;
    const double AminusD = (down + up) / 2;
    const double A = (AplusD + AminusD) / 2, D = (AplusD - AminusD) / 2;
    const double C = (down - up) / 2 + E;
    return fourier(A, B, C, D, E, F, G);
}

// Solves |x/a|^n + |y/b|^n = 1 for the radius at each angle, with different half-axes right and
// left, below and above. The half-axis switches where its own term is zero, so the outline has no
// step there: the radius is 44.6 at 0 degrees and 28.18 at 90.
std::string pebbleOutline() {
    return generatedOutline(48, [](double theta) {
        const double c = std::cos(theta), s = std::sin(theta);
        const double a = c >= 0 ? 44.6 : 41.4, b = s >= 0 ? 28.18 : 29.82, n = 2.4;
        return std::pow(std::pow(std::abs(c / a), n) + std::pow(std::abs(s / b), n), -1 / n);
    });
}

// The outlines written out here; the generated ones are made only once a pet asks for its own.
const std::map<BotAvatarType, std::string>& writtenShapePaths() {
    static const std::map<BotAvatarType, std::string> paths = {
        {BotAvatarType::clover, "M26.53 22.38A25 25 0 0 1 73.47 22.38A7 7 0 0 0 77.62 26.53A25 25 0 0 1 77.62 73.47A7 7 0 0 0 73.47 77.62A25 25 0 0 1 26.53 77.62A7 7 0 0 0 22.38 73.47A25 25 0 0 1 22.38 26.53A7 7 0 0 0 26.53 22.38Z"},
        {BotAvatarType::flower, "M31.2 19.82A20.5 20.5 0 0 1 68.8 19.82A5 5 0 0 0 72.9 22.8A20.5 20.5 0 0 1 84.51 58.55A5 5 0 0 0 82.95 63.37A20.5 20.5 0 0 1 52.54 85.47A5 5 0 0 0 47.46 85.47A20.5 20.5 0 0 1 17.05 63.37A5 5 0 0 0 15.49 58.55A20.5 20.5 0 0 1 27.1 22.8A5 5 0 0 0 31.2 19.82Z"},
        {BotAvatarType::triangle, "M38.75 27.43A13 13 0 0 1 61.25 27.43L82.7 64.49A13 13 0 0 1 71.45 84L28.55 84A13 13 0 0 1 17.3 64.49L38.75 27.43Z"},
        {BotAvatarType::ghost, "M17 50C17 31.78 31.78 17 50 17C68.22 17 83 31.78 83 50V81.5Q72 93.5 61 81.5Q50 93.5 39 81.5Q28 93.5 17 81.5Z"},
        {BotAvatarType::circle, "M50 8A42 42 0 1 1 50 92A42 42 0 1 1 50 8Z"},
        {BotAvatarType::drop, "M50 8.5C52.2 8.5 53.4 10.3 56.4 15.2C62.9 25.5 84 44.6 84 61.5C84 80.3 68.8 92 50 92C31.2 92 16 80.3 16 61.5C16 44.6 37.1 25.5 43.6 15.2C46.6 10.3 47.8 8.5 50 8.5Z"},
        {BotAvatarType::star, "M45.77 9.7A5 5 0 0 1 54.23 9.7L65.02 26.81A4 4 0 0 0 67.42 28.55L87.02 33.53A5 5 0 0 1 89.63 41.57L76.7 57.12A4 4 0 0 0 75.78 59.94L77.11 80.12A5 5 0 0 1 70.26 85.09L51.48 77.59A4 4 0 0 0 48.52 77.59L29.74 85.09A5 5 0 0 1 22.89 80.12L24.22 59.94A4 4 0 0 0 23.3 57.12L10.37 41.57A5 5 0 0 1 12.98 33.53L32.58 28.55A4 4 0 0 0 34.98 26.81L45.77 9.7Z"},
        {BotAvatarType::droid, "M16 50C16 38.95 24.95 30 36 30H64C75.05 30 84 38.95 84 50V70C84 81.05 75.05 90 64 90H36C24.95 90 16 81.05 16 70ZM4 62A7 7 0 1 1 18 62A7 7 0 1 1 4 62ZM82 62A7 7 0 1 1 96 62A7 7 0 1 1 82 62Z"},
        {BotAvatarType::mech, "M10 48C10 38.06 18.06 30 28 30H72C81.94 30 90 38.06 90 48V70C90 79.94 81.94 88 72 88H28C18.06 88 10 79.94 10 70ZM3 54C3 51.79 4.79 50 7 50H11V72H7C4.79 72 3 70.21 3 68ZM89 50H93C95.21 50 97 51.79 97 54V68C97 70.21 95.21 72 93 72H89Z"},
        {BotAvatarType::alien, "M50 10C70 10 83 27 83 46C83 65 64 92 50 92C36 92 17 65 17 46C17 27 30 10 50 10Z"},
        {BotAvatarType::hexagon, "M91.4 45.5A9 9 0 0 1 91.4 54.5L74.6 83.61A9 9 0 0 1 66.8 88.11L33.2 88.11A9 9 0 0 1 25.4 83.61L8.6 54.5A9 9 0 0 1 8.6 45.5L25.4 16.39A9 9 0 0 1 33.2 11.89L66.8 11.89A9 9 0 0 1 74.6 16.39L91.4 45.5Z"},
        {BotAvatarType::cat, "M50 20A36 36 0 1 1 50 92A36 36 0 1 1 50 20ZM24.72 44.64A4.5 4.5 0 0 1 17.35 40.67L20.21 16.66A4.5 4.5 0 0 1 26.86 13.26L42.3 21.83A4.5 4.5 0 0 1 43.02 29.21L24.72 44.64ZM82.65 40.67A4.5 4.5 0 0 1 75.28 44.64L56.98 29.21A4.5 4.5 0 0 1 57.7 21.83L73.14 13.26A4.5 4.5 0 0 1 79.79 16.66L82.65 40.67Z"},
        {BotAvatarType::cloud, "M19 44A25 25 0 1 1 69 44A25 25 0 1 1 19 44ZM47 50A21 21 0 1 1 89 50A21 21 0 1 1 47 50ZM7 68A17 17 0 1 1 41 68A17 17 0 1 1 7 68ZM32 73A18 18 0 1 1 68 73A18 18 0 1 1 32 73ZM60 70A16 16 0 1 1 92 70A16 16 0 1 1 60 70Z"},
        {BotAvatarType::pill, "M28 28H72C84.15 28 94 37.85 94 50C94 62.15 84.15 72 72 72H28C15.85 72 6 62.15 6 50C6 37.85 15.85 28 28 28Z"},
    };
    return paths;
}

// One text per generator (each lambda is its own type), made on first use.
template <class Make> const std::string* madeOnce(Make make) {
    // The static belongs to the template instance, not to the call. Two calls passing the same
    // callable type, such as the same std::function type, would both get the first one's text.
    static const std::string text = make();
    return &text;
}

// Returns null for a type with neither a generator nor a literal, which shapePath treats as fatal.
const std::string* shapeText(BotAvatarType type) {
    switch (type) {
    case BotAvatarType::square: return madeOnce([] { return squareOutline(); });
    case BotAvatarType::blob:
        return madeOnce([] { return generatedOutline(48, irregular(43.92, 39.57, 39.09, 33.42, 1.0, 1.6, 0.8)); });
    case BotAvatarType::pebble: return madeOnce([] { return pebbleOutline(); });
    case BotAvatarType::puddle:
        return madeOnce([] { return generatedOutline(48, irregular(35.34, 39.54, 32.66, 44.46, 1.0, 2.0, 1.0)); });
    default: {
        const auto& written = writtenShapePaths();
        const auto found = written.find(type);
        return found == written.end() ? nullptr : &found->second;
    }
    }
}

} // namespace

const std::map<BotAvatarType, std::string>& botAvatarShapePaths() {
    static const std::map<BotAvatarType, std::string> paths = [] {
        std::map<BotAvatarType, std::string> all = writtenShapePaths();
        // This list repeats the generated cases of shapeText. A generated type left out here would
        // be absent from the map, and one without any text would be dereferenced as null.
        for (BotAvatarType type : {BotAvatarType::square, BotAvatarType::blob, BotAvatarType::pebble, BotAvatarType::puddle})
            all.emplace(type, *shapeText(type));
        return all;
    }();
    return paths;
}

const std::map<BotAvatarType, std::string>& botAvatarPartPaths() {
    static const std::map<BotAvatarType, std::string> paths = {
        {BotAvatarType::droid, "M47.5 14H52.5V32H47.5ZM43 11A7 7 0 1 1 57 11A7 7 0 1 1 43 11Z"},
        {BotAvatarType::mech, "M19.5 32L24.5 32L17 13L12 13ZM75.5 32L80.5 32L88 13L83 13ZM10 11.5A4.5 4.5 0 1 1 19 11.5A4.5 4.5 0 1 1 10 11.5ZM81 11.5A4.5 4.5 0 1 1 90 11.5A4.5 4.5 0 1 1 81 11.5Z"},
    };
    return paths;
}

BotAvatarPath botAvatarPath(const std::string& text) {
    static std::mutex lock;
    static std::unordered_map<std::string, BotAvatarPath> cache;
    // Held during the parse as well, so two threads asking for the same new text cannot both parse
    // it. Other callers wait meanwhile, even for texts already cached.
    std::lock_guard guard(lock);
    auto found = cache.find(text);
    if (found != cache.end()) return found->second;
    BotAvatarPath path = sharedPath(SVGPathParser::parse(text));
    // Entries are not removed, so the cache grows with every distinct text passed in.
    cache.emplace(text, path);
    return path;
}

BotAvatarPath shapePath(BotAvatarType type) {
    const std::string* text = shapeText(type);
    if (!text) std::abort(); // every type has an outline
    return botAvatarPath(*text);
}

BotAvatarPath partsPath(BotAvatarType type) {
    const auto& paths = botAvatarPartPaths();
    auto found = paths.find(type);
    // Having no parts is a normal answer, unlike a missing body outline.
    return found == paths.end() ? nullptr : botAvatarPath(found->second);
}

} // namespace Moppetry
