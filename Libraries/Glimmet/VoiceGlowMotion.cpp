/*
 * Brings caller-supplied motion values into range on construction: NaN becomes 0 and 1.7 becomes
 * 1, while the offset keeps any finite value and is otherwise 0.
 */
#include "Glimmet/VoiceGlowMotion.h"

#include <algorithm>
#include <cmath>

namespace Glimmet {

namespace {
double unit(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
} // namespace

VoiceGlowMotion::VoiceGlowMotion(double gather, double offset, double stretch, double heldLevel, double cornerFollow)
    : gather(unit(gather)), offset(std::isfinite(offset) ? offset : 0), stretch(unit(stretch)),
      heldLevel(unit(heldLevel)), cornerFollow(unit(cornerFollow))
{
}

} // namespace Glimmet
