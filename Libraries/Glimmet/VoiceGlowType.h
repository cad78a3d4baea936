/*
 * Defines the glow's types with their raw names and a compile-time list for iteration.
 */
#pragma once

#include "Namesake/RawNames.h"

namespace Glimmet {

enum class VoiceGlowType { standard, pill, mobile };

NAMESAKE_RAW_NAMES(VoiceGlowType, "standard", "pill", "mobile");
inline constexpr auto allVoiceGlowTypes = Namesake::allCases<VoiceGlowType>();

} // namespace Glimmet
