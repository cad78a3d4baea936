/*
 * Turns a mood into seven colours by mixing four corner lists, one set for dark and one for light
 * surroundings. Valence picks a point between the negative and positive corners, and arousal then
 * blends the low and high results.
 */
#include "Glimmet/VoiceMoodPalette.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Glimmet {

namespace {
using List = std::vector<VoiceGlowColor>;
} // namespace

const VoiceMoodPalette& VoiceMoodPalette::standard()
{
    // Initialised by position: dark before light, and within each happy, angry, sad, calm.
    // Reordering the header's fields would silently swap colours.
    static const VoiceMoodPalette palette{
        Corners{
            List{{70, 230, 120}, {150, 235, 70}, {40, 215, 165}, {190, 240, 80}, {60, 220, 100}, {30, 195, 140}, {120, 230, 90}},
            List{{255, 50, 55}, {255, 85, 60}, {235, 30, 80}, {255, 65, 45}, {240, 40, 100}, {255, 100, 75}, {215, 30, 50}},
            List{{200, 30, 60}, {225, 45, 75}, {180, 25, 70}, {210, 40, 55}, {190, 30, 90}, {230, 60, 80}, {170, 20, 50}},
            List{{60, 210, 200}, {90, 200, 255}, {80, 230, 170}, {40, 180, 215}, {120, 220, 235}, {50, 200, 160}, {100, 190, 240}},
        },
        Corners{
            List{{30, 175, 75}, {100, 185, 25}, {20, 160, 120}, {140, 190, 30}, {25, 165, 60}, {15, 145, 100}, {80, 175, 45}},
            List{{220, 30, 40}, {230, 60, 35}, {205, 20, 65}, {225, 45, 30}, {210, 25, 85}, {230, 75, 50}, {185, 20, 40}},
            List{{180, 25, 50}, {200, 40, 60}, {160, 20, 60}, {190, 35, 45}, {170, 25, 75}, {205, 50, 65}, {145, 15, 40}},
            List{{20, 165, 160}, {40, 150, 220}, {30, 175, 130}, {20, 135, 175}, {60, 165, 200}, {25, 155, 125}, {50, 145, 205}},
        }};
    return palette;
}

std::array<OKLab, 7> VoiceMoodPalette::colors(double valence, double arousal, bool dark) const
{
    const Corners& c = dark ? this->dark : this->light;
    assert(!c.happy.empty() && !c.angry.empty() && !c.sad.empty() && !c.calm.empty());
    // Only valences from -0.35 to 0.35 cross between the corners; beyond that one side is used
    // alone. NaN lands halfway.
    const double s = std::isnan(valence) ? 0.5 : std::clamp((valence + 0.35) / 0.7, 0.0, 1.0);
    // Smoothstep, flat at both ends: valence 0.175 gives s = 0.75 and v = 0.84375.
    const double v = s * s * (3 - 2 * s);
    const double a = std::isnan(arousal) ? 0 : std::clamp(arousal, 0.0, 1.0);
    auto pick = [](const List& list, std::size_t i) {
        // Lists shorter than seven wrap round. The empty case matters where NDEBUG removes the
        // assert, as the modulo would divide by zero.
        return list.empty() ? OKLab() : OKLab(list[i % list.size()]);
    };
    std::array<OKLab, 7> out;
    for (std::size_t i = 0; i < 7; ++i) {
        const OKLab low = pick(c.sad, i).mixed(pick(c.calm, i), v);
        const OKLab high = pick(c.angry, i).mixed(pick(c.happy, i), v);
        out[i] = low.mixed(high, a);
    }
    return out;
}

} // namespace Glimmet
