#pragma once

#include "Namesake/RawNames.h"

namespace Moppetry {

// Shape of the landing squash.
enum class BotAvatarSquashEase { sharp, pulse, soft, bouncy };

NAMESAKE_RAW_NAMES(BotAvatarSquashEase, "sharp", "pulse", "soft", "bouncy");
inline constexpr auto allBotAvatarSquashEases = Namesake::allCases<BotAvatarSquashEase>();

} // namespace Moppetry
