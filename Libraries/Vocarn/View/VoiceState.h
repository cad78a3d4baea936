#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace Vocarn {

enum class VoiceState { idle, listening, speaking, processing };

inline constexpr std::array<VoiceState, 4> allVoiceStates{VoiceState::idle, VoiceState::listening,
                                                         VoiceState::speaking, VoiceState::processing};

std::string_view rawValue(VoiceState state);
std::optional<VoiceState> voiceStateFromRaw(std::string_view raw);
// The accessibility label: "Waiting", "Listening", "Speaking" or "Thinking".
std::string_view label(VoiceState state);

} // namespace Vocarn
