/*
 * Builds mood points whose coordinates are clamped on construction, and merges two readings by
 * weighing each one's confidence against a share set by the caller.
 */
#include "Glimmet/VoiceMood.h"

#include <algorithm>
#include <cmath>

namespace Glimmet {

namespace {
double clampOr(double v, double lo, double hi, double fallback)
{
    // NaN has to be tested first, since std::clamp would hand it back unchanged.
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}
} // namespace

VoiceMood::VoiceMood(double valence, double arousal, double confidence)
    : valence(clampOr(valence, -1, 1, 0)), arousal(clampOr(arousal, 0, 1, 0.3)), confidence(clampOr(confidence, 0, 1, 0))
{
}

VoiceMood VoiceMood::blend(const std::optional<VoiceMood>& tone, const std::optional<VoiceMood>& meaning,
                           double meaningWeight)
{
    const VoiceMood t = tone.value_or(neutral());
    const VoiceMood m = meaning.value_or(neutral());
    const double ct = t.confidence, cm = m.confidence;
    const double w = clampOr(meaningWeight, 0, 1, 0);
    if (ct + cm <= 0.001)
        return VoiceMood(m.valence, t.arousal, 0);

    // With both confidences 1 and a weight of 0.75, valence is a quarter tone and three quarters
    // meaning; arousal below gets the reverse.
    const double vt = ct * (1 - w), vm = cm * w;
    const double valence = vt + vm > 0 ? (t.valence * vt + m.valence * vm) / (vt + vm) : 0;
    // Arousal trusts the tone where valence trusts the meaning.
    const double at = ct * w, am = cm * (1 - w);
    const double arousal = at + am > 0 ? (t.arousal * at + m.arousal * am) / (at + am) : 0.3;
    // Two confidences of 0.5 give 1 - 0.5 * 0.5 = 0.75.
    const double confidence = 1 - (1 - ct) * (1 - cm);
    return VoiceMood(valence, arousal, confidence);
}

} // namespace Glimmet
