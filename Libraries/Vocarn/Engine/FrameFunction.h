#pragma once

#include "Vocarn/Engine/OrbFrame.h"
#include "Vocarn/Engine/Options.h"
#include "Vocarn/Engine/VoiceInput.h"

#include <functional>

namespace Vocarn {

// A preset's frame function: canvas side, canvas clock, voice, options. Must keep no state.
using FrameFunction = std::function<OrbFrame(double size, double t, const VoiceInput& input, const Options& opts)>;

} // namespace Vocarn
