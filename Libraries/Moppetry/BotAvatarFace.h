#pragma once

#include <optional>
#include <string_view>

namespace Moppetry {

// Two eyes, or the eyes moved up with a mouth below them.
enum class BotAvatarFace { eyes, mouth };

inline constexpr std::string_view rawValue(BotAvatarFace face) {
    return face == BotAvatarFace::eyes ? "eyes" : "mouth";
}

inline constexpr std::optional<BotAvatarFace> botAvatarFaceFromRawValue(std::string_view text) {
    if (text == "eyes") return BotAvatarFace::eyes;
    if (text == "mouth") return BotAvatarFace::mouth;
    return std::nullopt;
}

} // namespace Moppetry
