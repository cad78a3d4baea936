/*
 * Translates a coarse emotion into a full-confidence mood or an accent colour. The colour comes
 * straight from the accent table, so it can differ from what VoiceMood::color gives for the same
 * emotion's mood.
 */
#include "Vocarn/Emotion/VoiceOrbEmotion.h"

#include "Vocarn/Emotion/VoiceAccent.h"

namespace Vocarn {

VoiceMood moodOf(VoiceOrbEmotion emotion)
{
    switch (emotion) {
    case VoiceOrbEmotion::positive: return VoiceMood(0.8, 0.75, 1);
    case VoiceOrbEmotion::negative: return VoiceMood(-0.75, 0.85, 1);
    case VoiceOrbEmotion::calm: return VoiceMood(0.6, 0.15, 1);
    }
    // Reached only by a value outside the enum.
    return VoiceMood::neutral;
}

// Each emotion wears one of the accent colours.
RGB colorOf(VoiceOrbEmotion emotion)
{
    switch (emotion) {
    case VoiceOrbEmotion::positive: return colorOf(VoiceAccent::green);
    case VoiceOrbEmotion::negative: return colorOf(VoiceAccent::red);
    case VoiceOrbEmotion::calm: return colorOf(VoiceAccent::blue);
    }
    return {};
}

} // namespace Vocarn
