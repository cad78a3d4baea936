#pragma once

#include "Vocarn/Emotion/RGB.h"

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

namespace Vocarn {

// A fixed accent colour of the orb.
enum class VoiceAccent { green, red, blue };

inline constexpr auto voiceAccentNames = Namesake::rawNames<VoiceAccent>("green", "red", "blue");
inline constexpr auto allVoiceAccents = voiceAccentNames.cases();

inline std::string_view rawValue(VoiceAccent accent)
{
    return voiceAccentNames.of(accent);
}
inline std::optional<VoiceAccent> voiceAccentFromRaw(std::string_view raw)
{
    return voiceAccentNames.find(raw);
}
RGB colorOf(VoiceAccent accent);

} // namespace Vocarn
