#pragma once

#include "Vocarn/Emotion/RGB.h"
#include "Vocarn/Emotion/VoiceMood.h"

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

namespace Vocarn {

// A coarse emotion a caller can pass instead of a mood.
enum class VoiceOrbEmotion { positive, negative, calm };

inline constexpr auto voiceOrbEmotionNames =
    Namesake::rawNames<VoiceOrbEmotion>("positive", "negative", "calm");
inline constexpr auto allVoiceOrbEmotions = voiceOrbEmotionNames.cases();

inline std::string_view rawValue(VoiceOrbEmotion emotion)
{
    return voiceOrbEmotionNames.of(emotion);
}
inline std::optional<VoiceOrbEmotion> voiceOrbEmotionFromRaw(std::string_view raw)
{
    return voiceOrbEmotionNames.find(raw);
}
VoiceMood moodOf(VoiceOrbEmotion emotion);
RGB colorOf(VoiceOrbEmotion emotion);

} // namespace Vocarn
