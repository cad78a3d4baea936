#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

namespace Cirvane {

// ring: thin tilted rings lit by a spectral light; mono: two rings drawn as a shaded tube.
enum class VoiceRingType { ring, mono };

inline constexpr auto voiceRingTypeNames = Namesake::rawNames<VoiceRingType>("ring", "mono");
inline constexpr auto allVoiceRingTypes = voiceRingTypeNames.cases();

inline std::string_view rawValue(VoiceRingType type)
{
    return voiceRingTypeNames.of(type);
}
inline std::optional<VoiceRingType> voiceRingTypeFromRaw(std::string_view raw)
{
    return voiceRingTypeNames.find(raw);
}

} // namespace Cirvane
