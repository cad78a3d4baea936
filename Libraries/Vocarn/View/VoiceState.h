#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

namespace Vocarn {

enum class VoiceState { idle, listening, speaking, processing };

inline constexpr auto voiceStateNames =
    Namesake::rawNames<VoiceState>("idle", "listening", "speaking", "processing");
inline constexpr auto allVoiceStates = voiceStateNames.cases();

inline std::string_view rawValue(VoiceState state)
{
    return voiceStateNames.of(state);
}
inline std::optional<VoiceState> voiceStateFromRaw(std::string_view raw)
{
    return voiceStateNames.find(raw);
}
// The accessibility label: "Waiting", "Listening", "Speaking" or "Thinking".
std::string_view label(VoiceState state);

} // namespace Vocarn
