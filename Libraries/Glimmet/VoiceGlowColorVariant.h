/*
 * Declares the colour variants with their raw names, written in enumerator order, and a
 * compile-time collection of the cases.
 */
#pragma once

#include "Namesake/RawNames.h"

namespace Glimmet {

enum class VoiceGlowColorVariant { colorful, mono, ocean, sunset, forest, candy, ice, gold };

NAMESAKE_RAW_NAMES(VoiceGlowColorVariant, "colorful", "mono", "ocean", "sunset", "forest", "candy", "ice",
                   "gold");
inline constexpr auto allVoiceGlowColorVariants = Namesake::allCases<VoiceGlowColorVariant>();

} // namespace Glimmet
