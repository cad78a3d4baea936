/*
 * Carries a glow's settings as plain values: some have fixed defaults, the others start empty.
 * Nothing here clamps or checks a number, so code that reads a setting has to bound it.
 */
#pragma once

#include "Glimmet/VoiceGlowColor.h"
#include "Glimmet/VoiceMoodPalette.h"

#include <optional>
#include <vector>

namespace Glimmet {

// Tuning of one glow; absent values fall back to the geometry of the glow's type and theme.
struct VoiceGlowOptions {
    double sensitivity = 3.1;
    double threshold = 0.015;
    double attack = 0.325;
    double release = 0.86;
    std::optional<double> idle;
    double breatheDuration = 5.2;
    bool bands = true;
    std::optional<double> scale;
    std::optional<double> reach;
    std::optional<double> spread;
    std::optional<double> flow;
    std::optional<double> bend;
    std::optional<double> bandStrength;
    std::optional<double> bandWidth;
    std::optional<double> brightness;
    std::optional<double> saturation;
    std::optional<double> strength;
    std::optional<double> hueRange;
    std::optional<double> hueDuration;
    // An engaged but empty list differs from an absent one, both for has_value() and for the
    // comparison below.
    std::optional<std::vector<VoiceGlowColor>> colors;
    double moodStrength = 1.0;
    double moodSmoothing = 0.3;
    double moodRelease = 0.8;
    VoiceMoodPalette moodPalette = VoiceMoodPalette::standard();

    // Doubles compare exactly, so a NaN in one field makes an object unequal even to itself.
    bool operator==(const VoiceGlowOptions&) const = default;
};

} // namespace Glimmet
