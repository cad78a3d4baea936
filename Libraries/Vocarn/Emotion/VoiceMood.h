#pragma once

#include "Vocarn/Emotion/RGB.h"

#include <optional>

namespace Vocarn {

// How something sounds or reads: unpleasant to pleasant, calm to excited, and how sure we are.
struct VoiceMood {
    double valence = 0;    // -1...1
    double arousal = 0;    // 0...1
    double confidence = 0; // 0...1

    VoiceMood() = default;
    // Clamps each value into its range.
    VoiceMood(double valence, double arousal, double confidence);

    static const VoiceMood neutral;
    static const VoiceMood happy;
    static const VoiceMood angry;
    static const VoiceMood sad;
    static const VoiceMood calm;

    // Blends the mood heard in the voice with the mood read from the words: the weight gives the
    // meaning its share of the valence and the tone the same share of the arousal.
    static VoiceMood blend(const std::optional<VoiceMood>& tone, const std::optional<VoiceMood>& meaning,
                           double meaningWeight);

    // Red for unpleasant and excited, green for pleasant and excited, rose and blue when calm.
    RGB color() const;

    friend bool operator==(const VoiceMood&, const VoiceMood&) = default;
};

} // namespace Vocarn
