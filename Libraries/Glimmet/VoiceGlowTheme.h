#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string>
#include <string_view>

namespace Glimmet {

// `automatic` is the theme whose raw value is "auto" (a C++ keyword).
enum class VoiceGlowTheme { dark, light, automatic };

inline constexpr auto voiceGlowThemeNames = Namesake::rawNames<VoiceGlowTheme>("dark", "light", "auto");
inline constexpr auto allVoiceGlowThemes = voiceGlowThemeNames.cases();

inline std::optional<VoiceGlowTheme> voiceGlowThemeFromRaw(std::string_view raw)
{
    return voiceGlowThemeNames.find(raw);
}
inline std::string rawValue(VoiceGlowTheme theme)
{
    return std::string(voiceGlowThemeNames.of(theme));
}

} // namespace Glimmet
