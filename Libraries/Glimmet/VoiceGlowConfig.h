#pragma once

#include "Glimmet/VoiceGeometry.h"
#include "Glimmet/VoiceGlowColor.h"
#include "Glimmet/VoiceGlowColorVariant.h"
#include "Glimmet/VoiceGlowOptions.h"
#include "Glimmet/VoiceGlowType.h"

#include <vector>

namespace Glimmet {

// One frame's configuration: the geometry already overridden by the options and scaled.
struct VoiceGlowConfig {
    VoiceGeometry g;
    VoiceGlowOptions options;
    bool dark = true;
    VoiceGlowColorVariant colorVariant = VoiceGlowColorVariant::colorful;
    double cornerRadius = 0;
    bool reducedMotion = false;

    static VoiceGlowConfig make(VoiceGlowType type, bool dark, VoiceGlowColorVariant variant, double cornerRadius,
                                bool reducedMotion, const VoiceGlowOptions& options);

    // The variant's seven colours with the custom colours laid over the first entries.
    std::vector<VoiceGlowColor> baseColors() const;
};

} // namespace Glimmet
