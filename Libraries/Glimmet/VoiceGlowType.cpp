/*
 * Converts glow types to and from raw text. Parsing searches the listed cases through rawValue(),
 * so only an exact match succeeds and other text gives nullopt.
 */
#include "Glimmet/VoiceGlowType.h"

namespace Glimmet {

std::optional<VoiceGlowType> voiceGlowTypeFromRaw(std::string_view raw)
{
    for (VoiceGlowType type : allVoiceGlowTypes)
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

std::string rawValue(VoiceGlowType type)
{
    switch (type) {
    case VoiceGlowType::standard: return "standard";
    case VoiceGlowType::pill: return "pill";
    case VoiceGlowType::mobile: return "mobile";
    }
    return "standard";
}

} // namespace Glimmet
