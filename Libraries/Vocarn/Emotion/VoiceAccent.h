#pragma once

#include "Vocarn/Emotion/RGB.h"

#include <array>
#include <optional>
#include <string_view>

namespace Vocarn {

// A fixed accent colour of the orb.
enum class VoiceAccent { green, red, blue };

inline constexpr std::array<VoiceAccent, 3> allVoiceAccents{VoiceAccent::green, VoiceAccent::red, VoiceAccent::blue};

std::string_view rawValue(VoiceAccent accent);
std::optional<VoiceAccent> voiceAccentFromRaw(std::string_view raw);
RGB colorOf(VoiceAccent accent);

} // namespace Vocarn
