#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Glimmet {

// `automatic` is the theme whose raw value is "auto" (a C++ keyword).
enum class VoiceGlowTheme { dark, light, automatic };

std::optional<VoiceGlowTheme> voiceGlowThemeFromRaw(std::string_view raw);
std::string rawValue(VoiceGlowTheme theme);
inline constexpr std::array<VoiceGlowTheme, 3> allVoiceGlowThemes{VoiceGlowTheme::dark, VoiceGlowTheme::light,
                                                                  VoiceGlowTheme::automatic};

} // namespace Glimmet
