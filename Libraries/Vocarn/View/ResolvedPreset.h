#pragma once

#include "Vocarn/Engine/FrameFunction.h"
#include "Vocarn/Engine/LeanAmounts.h"
#include "Vocarn/Engine/Options.h"

#include <functional>

namespace Vocarn {

// What a preset becomes for one canvas size: its frame function, base numbers and scaled options.
struct ResolvedPreset {
    FrameFunction frame;
    double speed = 1;
    double driveGain = 1;
    double gain = 1;
    double attack = 0.06;
    double voiceSpeed = 1;
    LeanAmounts lean;
    double leanMargin = 0;
    Options opts;

    // Scales the options named in `counts` (key → exponent) by the canvas size and dot density,
    // and sets "rMul" when the dot size is not 1.
    static ResolvedPreset resolve(FrameFunction frame, double speed, double driveGain, double gain, double attack,
                                  double voiceSpeed, const LeanAmounts& lean, double leanMargin, Options opts,
                                  const Options& counts, double size, double dots, double dotSize);
};

// Resolves the preset for a canvas side.
using PresetResolver = std::function<ResolvedPreset(double size)>;

} // namespace Vocarn
