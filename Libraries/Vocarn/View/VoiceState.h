#pragma once

#include "Namesake/RawNames.h"

#include <string_view>

namespace Vocarn {

enum class VoiceState { idle, listening, speaking, processing };

NAMESAKE_RAW_NAMES(VoiceState, "idle", "listening", "speaking", "processing");
inline constexpr auto allVoiceStates = Namesake::allCases<VoiceState>();

// The accessibility label: "Waiting", "Listening", "Speaking" or "Thinking".
std::string_view label(VoiceState state);

} // namespace Vocarn
