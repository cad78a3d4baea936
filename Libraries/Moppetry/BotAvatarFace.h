#pragma once

#include "Namesake/RawNames.h"

#include <optional>
#include <string_view>

namespace Moppetry {

// Two eyes, or the eyes moved up with a mouth below them.
enum class BotAvatarFace { eyes, mouth };

inline constexpr auto botAvatarFaceNames = Namesake::rawNames<BotAvatarFace>("eyes", "mouth");

inline constexpr std::string_view rawValue(BotAvatarFace face) { return botAvatarFaceNames.of(face); }
inline constexpr std::optional<BotAvatarFace> botAvatarFaceFromRawValue(std::string_view text) {
    return botAvatarFaceNames.find(text);
}

} // namespace Moppetry
