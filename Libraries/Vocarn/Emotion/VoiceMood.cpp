/*
 * Keeps moods inside their ranges, merges two of them by confidence, and turns one into a colour.
 * The constructor clamps, so blend and color can count on bounded values as long as nobody writes
 * the public fields afterwards. Colours are mixed in OKLab and converted to RGB only at the end.
 */
#include "Vocarn/Emotion/VoiceMood.h"

#include "Vocarn/Emotion/OKLab.h"

#include <algorithm>

namespace Vocarn {

VoiceMood::VoiceMood(double v, double a, double c)
    : valence(std::clamp(v, -1.0, 1.0)), arousal(std::clamp(a, 0.0, 1.0)), confidence(std::clamp(c, 0.0, 1.0))
{
}

const VoiceMood VoiceMood::neutral{0, 0.3, 0};
const VoiceMood VoiceMood::happy{0.8, 0.75, 1};
const VoiceMood VoiceMood::angry{-0.75, 0.85, 1};
const VoiceMood VoiceMood::sad{-0.7, 0.15, 1};
const VoiceMood VoiceMood::calm{0.6, 0.15, 1};

VoiceMood VoiceMood::blend(const std::optional<VoiceMood>& tone, const std::optional<VoiceMood>& meaning,
                           double meaningWeight)
{
    const double tc = tone ? tone->confidence : 0, tv = tone ? tone->valence : 0, ta = tone ? tone->arousal : 0.3;
    const double mc = meaning ? meaning->confidence : 0, mv = meaning ? meaning->valence : 0,
                 ma = meaning ? meaning->arousal : 0.3;
    // With almost no confidence on either side the divisions below would have nothing to divide
    // by.
    if (tc + mc <= 0.001)
        return VoiceMood(mv, ta, 0);
    const double w = std::clamp(meaningWeight, 0.0, 1.0);
    // When the weight gives its whole share to a mood that is missing, the other, present mood leads
    // (a tone heard alone keeps its valence whatever the weight), rather than falling back to neutral.
    const double vd = mc * w + tc * (1 - w);
    // With weight 0.5, tone confidence 1 and meaning confidence 0.5, the meaning supplies a third
    // of the valence.
    const double valence = vd == 0 ? (mv * mc + tv * tc) / (mc + tc) : (mv * mc * w + tv * tc * (1 - w)) / vd;
    const double ad = tc * w + mc * (1 - w);
    const double arousal = ad == 0 ? (ta * tc + ma * mc) / (tc + mc) : (ta * tc * w + ma * mc * (1 - w)) / ad;
    return VoiceMood(valence, arousal, 1 - (1 - tc) * (1 - mc));
}

RGB VoiceMood::color() const
{
    // Valence -0.35 and below gives 0, valence 0 gives 0.5, and 0.35 and above gives 1.
    double s = std::clamp((valence + 0.35) / 0.7, 0.0, 1.0);
    s = s * s * (3 - 2 * s);
    static const OKLab red(RGB(255, 104, 104)), green(RGB(92, 224, 150)), rose(RGB(230, 92, 112)),
        blue(RGB(104, 162, 255));
    const OKLab lively = OKLab::mix(red, green, s);
    const OKLab quiet = OKLab::mix(rose, blue, s);
    return OKLab::mix(quiet, lively, arousal).rgb();
}

} // namespace Vocarn
