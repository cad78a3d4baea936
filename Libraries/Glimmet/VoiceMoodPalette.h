#pragma once

#include "Glimmet/OKLab.h"
#include "Glimmet/VoiceGlowColor.h"

#include <array>
#include <vector>

namespace Glimmet {

// Corner colours of the valence/arousal plane.
struct VoiceMoodPalette {
    struct Corners {
        std::vector<VoiceGlowColor> happy;
        std::vector<VoiceGlowColor> angry;
        std::vector<VoiceGlowColor> sad;
        std::vector<VoiceGlowColor> calm;
        bool operator==(const Corners&) const = default;
    };

    Corners dark;
    Corners light;

    static const VoiceMoodPalette& standard();

    // Seven colours for a point of the mood plane; every corner list must be non-empty.
    std::array<OKLab, 7> colors(double valence, double arousal, bool dark) const;

    bool operator==(const VoiceMoodPalette&) const = default;
};

} // namespace Glimmet
