#pragma once

#include "Namesake/RawNames.h"

namespace Moppetry {

// Two eyes, or the eyes moved up with a mouth below them.
enum class BotAvatarFace { eyes, mouth };

NAMESAKE_RAW_NAMES(BotAvatarFace, "eyes", "mouth");

} // namespace Moppetry
