#pragma once

#include "Vocarn/Emotion/RGB.h"

#include "Namesake/RawNames.h"

namespace Vocarn {

// A fixed accent colour of the orb.
enum class VoiceAccent { green, red, blue };

NAMESAKE_RAW_NAMES(VoiceAccent, "green", "red", "blue");
inline constexpr auto allVoiceAccents = Namesake::allCases<VoiceAccent>();

RGB colorOf(VoiceAccent accent);

} // namespace Vocarn
