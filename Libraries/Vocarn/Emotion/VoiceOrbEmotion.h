#pragma once

#include "Vocarn/Emotion/RGB.h"
#include "Vocarn/Emotion/VoiceMood.h"

#include "Namesake/RawNames.h"

namespace Vocarn {

// A coarse emotion a caller can pass instead of a mood.
enum class VoiceOrbEmotion { positive, negative, calm };

NAMESAKE_RAW_NAMES(VoiceOrbEmotion, "positive", "negative", "calm");
inline constexpr auto allVoiceOrbEmotions = Namesake::allCases<VoiceOrbEmotion>();

VoiceMood moodOf(VoiceOrbEmotion emotion);
RGB colorOf(VoiceOrbEmotion emotion);

} // namespace Vocarn
