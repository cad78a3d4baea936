#pragma once

#include "Namesake/RawNames.h"

namespace Glimmet {

// `automatic` is the theme whose raw value is "auto" (a C++ keyword).
enum class VoiceGlowTheme { dark, light, automatic };

NAMESAKE_RAW_NAMES(VoiceGlowTheme, "dark", "light", "auto");
inline constexpr auto allVoiceGlowThemes = Namesake::allCases<VoiceGlowTheme>();

} // namespace Glimmet
