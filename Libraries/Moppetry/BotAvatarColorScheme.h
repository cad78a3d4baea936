#pragma once

namespace Moppetry {

enum class BotAvatarColorScheme { light, dark };

} // namespace Moppetry
