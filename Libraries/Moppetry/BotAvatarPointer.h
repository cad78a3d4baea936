#pragma once

#include <QPointF>

#include <optional>

namespace Moppetry {

// The pointer avatars look toward: the real mouse when followsMouse is set, else the location of a
// drag in progress (global coordinates, y down). Main thread only.
class BotAvatarPointer {
public:
    static BotAvatarPointer& shared();

    std::optional<QPointF> location;
    bool followsMouse = false;
};

} // namespace Moppetry
