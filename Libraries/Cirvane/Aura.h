#pragma once

#include "Vocarn/Engine/OrbFrame.h"
#include "Vocarn/Engine/Options.h"
#include "Vocarn/Engine/VoiceInput.h"

#include <vector>

namespace Cirvane {

// The ring look: thin rings tilted in 3-D, bent by a moving field, lit by a spectral gradient.
Vocarn::OrbFrame auraFrame(double size, double t, const Vocarn::VoiceInput& input, const Vocarn::Options& opts);

// The nine colour stops of the ring look's light.
const std::vector<Vocarn::FrameLight::Stop>& auraSpectrum();

} // namespace Cirvane
