/*
 * Converts between a variant and its name. The lookup compares against rawValue() for the listed
 * variants, so the switch supplies the names for both directions and the match is exact, including
 * case.
 */
#include "Glimmet/VoiceGlowColorVariant.h"

namespace Glimmet {

std::optional<VoiceGlowColorVariant> voiceGlowColorVariantFromRaw(std::string_view raw)
{
    for (VoiceGlowColorVariant variant : allVoiceGlowColorVariants)
        if (rawValue(variant) == raw)
            return variant;
    return std::nullopt;
}

std::string rawValue(VoiceGlowColorVariant variant)
{
    switch (variant) {
    case VoiceGlowColorVariant::colorful: return "colorful";
    case VoiceGlowColorVariant::mono: return "mono";
    case VoiceGlowColorVariant::ocean: return "ocean";
    case VoiceGlowColorVariant::sunset: return "sunset";
    case VoiceGlowColorVariant::forest: return "forest";
    case VoiceGlowColorVariant::candy: return "candy";
    case VoiceGlowColorVariant::ice: return "ice";
    case VoiceGlowColorVariant::gold: return "gold";
    }
    // Reached only when the value matches no enumerator.
    return "colorful";
}

} // namespace Glimmet
