#pragma once

#include "Namesake/RawNames.h"

namespace Cirvane {

// ring: thin tilted rings lit by a spectral light; mono: two rings drawn as a shaded tube.
enum class VoiceRingType { ring, mono };

NAMESAKE_RAW_NAMES(VoiceRingType, "ring", "mono");
inline constexpr auto allVoiceRingTypes = Namesake::allCases<VoiceRingType>();

} // namespace Cirvane
