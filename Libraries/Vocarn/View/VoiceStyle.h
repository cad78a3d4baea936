/*
 * Gathers the orb's settings as plain values, each with a default or left empty, and compares them
 * as a whole.
 */
#pragma once

#include "Vocarn/Emotion/VoiceAccent.h"
#include "Vocarn/Engine/LeanAmounts.h"
#include "Vocarn/Engine/Options.h"
#include "Vocarn/View/VoiceTheme.h"

#include <optional>

namespace Vocarn {

// All tuning of the voice orb; VoiceStyle{} gives the defaults.
struct VoiceStyle {
    double speed = 1.0;
    double sensitivity = 0.85;
    double threshold = 0.04;
    std::optional<double> attack;
    double release = 0.32;
    double idle = 0.1;
    double calm = 0.4;
    std::optional<double> voiceSpeed;
    VoiceTheme theme = VoiceTheme::automatic;
    double dots = 1.0;
    std::optional<double> dotSize;
    Options opts;
    bool paused = false;
    double saturation = 2.0;
    double colorBrightness = 1.02;
    double colorHue = 0;
    double gradientStart = 0.1;
    double gradientWidth = 0.6;
    double gradientAngle = 99;
    double gradientSpin = 12;
    double neutral = 1.0;
    std::optional<VoiceAccent> accent;
    double moodStrength = 1.0;
    std::optional<LeanAmounts> lean;
    std::optional<double> leanMargin;
    double leanSpeed = 1.0;

    // Compares every field exactly, so each member's type needs its own ==. An empty optional
    // differs from any set one: attack left empty is not equal to attack 0. A NaN in any double
    // makes a style unequal even to itself.
    friend bool operator==(const VoiceStyle&, const VoiceStyle&) = default;
};

} // namespace Vocarn
