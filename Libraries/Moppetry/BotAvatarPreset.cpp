/*
 * Turns a literal table of per-type defaults into BotAvatarPreset values on the first preset()
 * call, and hands out references into that one table from then on.
 */
#include "Moppetry/BotAvatarPreset.h"

#include <cstdlib>

namespace Moppetry {

namespace {

struct Row {
    const char* label;
    const char* color;
    double faceX, faceY, faceScale;
};

// Row order has to match the numeric values of BotAvatarType, because preset() uses the value as
// the index; a new type needs its row at the same position.
constexpr Row rows[18] = {
    {"Clover", "#35B8FF", 50, 50, 1.0},   {"Flower", "#FF7AB8", 50, 51, 0.95},  {"Triangle", "#DC48FF", 50, 61, 0.9},
    {"Square", "#35B8FF", 50, 50, 1.0},   {"Blob", "#2FCB7A", 49.5, 50, 1.0},   {"Ghost", "#1ED3C6", 50, 48, 0.95},
    {"Circle", "#9A62FF", 50, 50, 1.0},   {"Drop", "#1ED3C6", 50, 62, 0.9},     {"Star", "#EFDB8E", 50, 52, 0.82},
    {"Droid", "#D5DBEA", 50, 60, 0.95},   {"Mech", "#95A6C4", 50, 59, 1.0},     {"Alien", "#9CD66A", 50, 45, 1.05},
    {"Hexagon", "#FF8C42", 50, 50, 0.95}, {"Cat", "#F4D28B", 50, 58, 1.0},      {"Cloud", "#CFD5E4", 50, 58, 0.95},
    {"Pill", "#ACAAF3", 50, 50, 0.9},     {"Pebble", "#FFB27A", 50, 50, 0.95},  {"Puddle", "#FF7F6E", 50, 50, 0.95},
};

} // namespace

const BotAvatarPreset& preset(BotAvatarType type) {
    static const std::array<BotAvatarPreset, 18> table = [] {
        std::array<BotAvatarPreset, 18> built;
        for (size_t i = 0; i < 18; ++i) {
            auto color = BotColor::fromText(rows[i].color);
            if (!color) std::abort(); // the literal table is fixed
            built[i] = BotAvatarPreset{rows[i].label, *color, BotAvatarFace::eyes, rows[i].faceX, rows[i].faceY,
                                       rows[i].faceScale};
        }
        return built;
    }();
    // at() throws std::out_of_range for a value past the last row instead of reading beyond the
    // table.
    return table.at(static_cast<size_t>(type));
}

} // namespace Moppetry
