#pragma once

#include "Glimmet/VoiceGlowMotion.h"
#include "Glimmet/VoiceMood.h"

#include <array>
#include <optional>

namespace Glimmet {

// What drives one frame of the glow.
struct VoiceGlowInput {
    double level = 0;
    std::optional<std::array<double, 3>> bands; // only from a running meter
    VoiceGlowMotion motion;
    bool active = false;
    std::optional<VoiceMood> mood;
};

} // namespace Glimmet
