#include "Vocarn/Emotion/VoiceOrbEmotion.h"

namespace Vocarn {

std::string_view rawValue(VoiceOrbEmotion emotion)
{
    switch (emotion) {
    case VoiceOrbEmotion::positive: return "positive";
    case VoiceOrbEmotion::negative: return "negative";
    case VoiceOrbEmotion::calm: return "calm";
    }
    return "positive";
}

std::optional<VoiceOrbEmotion> voiceOrbEmotionFromRaw(std::string_view raw)
{
    for (auto e : allVoiceOrbEmotions)
        if (rawValue(e) == raw)
            return e;
    return std::nullopt;
}

VoiceMood moodOf(VoiceOrbEmotion emotion)
{
    switch (emotion) {
    case VoiceOrbEmotion::positive: return VoiceMood(0.8, 0.75, 1);
    case VoiceOrbEmotion::negative: return VoiceMood(-0.75, 0.85, 1);
    case VoiceOrbEmotion::calm: return VoiceMood(0.6, 0.15, 1);
    }
    return VoiceMood::neutral;
}

RGB colorOf(VoiceOrbEmotion emotion)
{
    switch (emotion) {
    case VoiceOrbEmotion::positive: return {92, 224, 150};
    case VoiceOrbEmotion::negative: return {255, 104, 104};
    case VoiceOrbEmotion::calm: return {104, 162, 255};
    }
    return {};
}

} // namespace Vocarn
