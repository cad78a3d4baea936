#pragma once

#include "Namesake/RawNames.h"

namespace Moppetry {

// Surface finish: the baked plastic, or one of three drawn finishes.
enum class BotAvatarShading { plastic, crisp, smooth, flat };

NAMESAKE_RAW_NAMES(BotAvatarShading, "plastic", "crisp", "smooth", "flat");
inline constexpr auto allBotAvatarShadings = Namesake::allCases<BotAvatarShading>();

} // namespace Moppetry
