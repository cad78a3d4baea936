/*
 * Declares the glow's seven lobes and, for each colour variant, seven dark and seven light
 * colours; full tables come by reference, a single palette as a separate vector.
 */
#pragma once

#include "Glimmet/VoiceGlowColor.h"
#include "Glimmet/VoiceGlowColorVariant.h"
#include "Glimmet/VoiceLobe.h"

#include <array>
#include <vector>

namespace Glimmet {

// The glow's constant tables.
struct VoiceGlowStyle {
    using Triple = std::array<double, 3>;
    struct PalettePair {
        std::array<Triple, 7> dark;
        std::array<Triple, 7> light;
    };

    static const std::array<VoiceLobe, 7>& lobes();
    static const PalettePair& palettes(VoiceGlowColorVariant variant);
    static std::vector<VoiceGlowColor> palette(VoiceGlowColorVariant variant, bool dark);
};

} // namespace Glimmet
