#pragma once

#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

namespace Pemblit {

// One of the application's own top-level windows as screen capture sees it.
struct OwnWindow {
    enum class Kind { window, pet, overlay };
    uint32_t id = 0;
    Kind kind = Kind::window;
    QRectF frame;
    bool operator==(const OwnWindow&) const = default;

    // Ids of the own windows that stay in a grab: none unless the application edits itself; then
    // the ordinary windows, and the pet when a mark is given and the pet lies under it.
    static std::vector<uint32_t> shown(const std::vector<OwnWindow>& windows, bool editsItself,
                                       const std::optional<QRectF>& mark);
};

} // namespace Pemblit
