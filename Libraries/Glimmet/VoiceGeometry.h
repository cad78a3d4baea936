/*
 * Holds the numbers that shape a glow, with defaults that resolve partly overrides for a type and
 * theme.
 */
#pragma once

#include "Glimmet/VoiceGlowType.h"

#include <optional>

namespace Glimmet {

// Shape constants of one glow type in one theme.
struct VoiceGeometry {
    double scale = 1;
    double glowSize = 1;
    double strokeOpacity = 1;
    double innerOpacity = 1;
    double bloomOpacity = 1;
    double idle = 0.18;
    double reach = 1.2;
    double spread = 1.05;
    double flow = 48;
    double bend = 60;
    double bandStrength = 1.55;
    double bandWidth = 2.15;
    double bandPosition = 0.35;
    double bandCurve = 1.75;
    double bandSpread = 0.87;
    // Makes the bell lopsided: with a spread of 0.87 its width is 0.87 * 0.88 = 0.77 before the
    // centre and 0.87 * 1.12 = 0.97 after it.
    double bandSkew = 0.12;
    double bandOffset = -27;
    // Height added toward the sides, as a share of the bell's height.
    double bandTail = 0.59;
    double bandTailPosition = 0.67;
    double bandTailCurve = 2.4;
    double bandTailOverflow = 15;
    double bandAberration = 0.89;
    double glowWidth = 0.65;
    double glowHeight = 1.25;
    double lobeSpacing = 0.85;
    double rangeWidth = 0.75;
    double rangeHeight = 1;
    double softness = 1.07;
    double coreSize = 1;
    double coreLight = 0;
    double coreLightWidth = 1;
    double coreLightHeight = 1;
    double strokeScale = 1;
    double innerScale = 1;
    double innerHeight = 1;
    double bloomScale = 1;
    double bloomHeight = 1;
    // Empty means that the type sets no value of its own, which is not the same as 0.
    std::optional<double> brightness;
    std::optional<double> saturation;
    std::optional<double> strength;

    static VoiceGeometry resolve(VoiceGlowType type, bool dark);

    // Compares all fields, including any added later.
    bool operator==(const VoiceGeometry&) const = default;
};

} // namespace Glimmet
