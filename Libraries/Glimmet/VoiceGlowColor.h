#pragma once

#include <optional>
#include <string_view>

namespace Glimmet {

// Channels on the 0...255 scale.
struct VoiceGlowColor {
    double r = 0;
    double g = 0;
    double b = 0;

    VoiceGlowColor() = default;
    VoiceGlowColor(double r, double g, double b) : r(r), g(g), b(b) {}

    // "#abc", "aabbcc", " #a0b0c0 "; anything else gives nothing.
    static std::optional<VoiceGlowColor> fromHex(std::string_view text);

    bool operator==(const VoiceGlowColor&) const = default;
};

} // namespace Glimmet
