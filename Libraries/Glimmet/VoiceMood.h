/*
 * Describes a mood as a valence, an arousal and a confidence, with fixed reference moods and a
 * blend of two optional readings.
 */
#pragma once

#include <optional>

namespace Glimmet {

struct VoiceMood {
    double valence = 0;    // -1...1
    double arousal = 0.3;  // 0...1
    double confidence = 0; // 0...1

    VoiceMood() = default;
    // Clamps to the ranges above; NaN turns into the neutral value. Assigning a field directly
    // skips this.
    VoiceMood(double valence, double arousal, double confidence);

    static VoiceMood neutral() { return {0, 0.3, 0}; }
    static VoiceMood happy() { return {0.8, 0.75, 1}; }
    static VoiceMood angry() { return {-0.75, 0.85, 1}; }
    static VoiceMood sad() { return {-0.7, 0.15, 1}; }
    static VoiceMood calm() { return {0.6, 0.15, 1}; }

    // Valence leans on the meaning by `meaningWeight`, arousal on the tone.
    static VoiceMood blend(const std::optional<VoiceMood>& tone, const std::optional<VoiceMood>& meaning,
                           double meaningWeight);

    bool operator==(const VoiceMood&) const = default;
};

} // namespace Glimmet
