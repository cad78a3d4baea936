#pragma once

#include "Vocarn/Emotion/RGB.h"
#include "Vocarn/Emotion/VoiceMood.h"

#include <array>
#include <optional>
#include <string_view>

namespace Vocarn {

// A coarse emotion a caller can pass instead of a mood.
enum class VoiceOrbEmotion { positive, negative, calm };

inline constexpr std::array<VoiceOrbEmotion, 3> allVoiceOrbEmotions{VoiceOrbEmotion::positive, VoiceOrbEmotion::negative,
                                                                   VoiceOrbEmotion::calm};

std::string_view rawValue(VoiceOrbEmotion emotion);
std::optional<VoiceOrbEmotion> voiceOrbEmotionFromRaw(std::string_view raw);
VoiceMood moodOf(VoiceOrbEmotion emotion);
RGB colorOf(VoiceOrbEmotion emotion);

} // namespace Vocarn
