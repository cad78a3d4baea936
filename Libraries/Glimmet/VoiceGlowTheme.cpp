/*
 * Converts themes to and from raw text; parsing compares the text with each case's rawValue(), so
 * matching is case-sensitive and unknown text gives nullopt.
 */
#include "Glimmet/VoiceGlowTheme.h"

namespace Glimmet {

std::optional<VoiceGlowTheme> voiceGlowThemeFromRaw(std::string_view raw)
{
    for (VoiceGlowTheme theme : allVoiceGlowThemes)
        if (rawValue(theme) == raw)
            return theme;
    return std::nullopt;
}

std::string rawValue(VoiceGlowTheme theme)
{
    switch (theme) {
    case VoiceGlowTheme::dark: return "dark";
    case VoiceGlowTheme::light: return "light";
    case VoiceGlowTheme::automatic: return "auto";
    }
    return "auto";
}

} // namespace Glimmet
