#include "Moppetry/BotAvatarPointer.h"

namespace Moppetry {

BotAvatarPointer& BotAvatarPointer::shared() {
    static BotAvatarPointer pointer;
    return pointer;
}

} // namespace Moppetry
