#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string>
#include <string_view>

namespace Glimmet {

enum class VoiceGlowType { standard, pill, mobile };

inline constexpr auto voiceGlowTypeNames = Namesake::rawNames<VoiceGlowType>("standard", "pill", "mobile");
inline constexpr auto allVoiceGlowTypes = voiceGlowTypeNames.cases();

inline std::optional<VoiceGlowType> voiceGlowTypeFromRaw(std::string_view raw)
{
    return voiceGlowTypeNames.find(raw);
}
inline std::string rawValue(VoiceGlowType type)
{
    return std::string(voiceGlowTypeNames.of(type));
}

} // namespace Glimmet
