#pragma once

#include "Vocarn/Engine/OrbFrame.h"
#include "Vocarn/Engine/Options.h"
#include "Vocarn/Engine/VoiceInput.h"

namespace Cirvane {

// Length of the mono look's light direction (−0.45, 0.55, 0.7).
inline constexpr double LN = 0.9974968671630002;

// The mono look: two rings drawn as a shaded tube in perspective, folding and twisting with the voice.
Vocarn::OrbFrame auraMonoFrame(double size, double t, const Vocarn::VoiceInput& input, const Vocarn::Options& opts);

} // namespace Cirvane
