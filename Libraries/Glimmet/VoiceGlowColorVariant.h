#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string>
#include <string_view>

namespace Glimmet {

enum class VoiceGlowColorVariant { colorful, mono, ocean, sunset, forest, candy, ice, gold };

inline constexpr auto voiceGlowColorVariantNames = Namesake::rawNames<VoiceGlowColorVariant>(
    "colorful", "mono", "ocean", "sunset", "forest", "candy", "ice", "gold");
inline constexpr auto allVoiceGlowColorVariants = voiceGlowColorVariantNames.cases();

inline std::optional<VoiceGlowColorVariant> voiceGlowColorVariantFromRaw(std::string_view raw)
{
    return voiceGlowColorVariantNames.find(raw);
}
inline std::string rawValue(VoiceGlowColorVariant variant)
{
    return std::string(voiceGlowColorVariantNames.of(variant));
}

} // namespace Glimmet
