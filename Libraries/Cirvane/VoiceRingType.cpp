/*
 * Turns a ring type into its text and back; matching is exact, so "Ring" gives no type.
 */
#include "Cirvane/VoiceRingType.h"

namespace Cirvane {

std::string_view rawValue(VoiceRingType type)
{
    return type == VoiceRingType::mono ? "mono" : "ring";
}

std::optional<VoiceRingType> voiceRingTypeFromRaw(std::string_view raw)
{
    for (auto type : allVoiceRingTypes)
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

} // namespace Cirvane
