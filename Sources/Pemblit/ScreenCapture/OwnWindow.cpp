/*
 * Picks which of the application's own windows stay in a grab; an overlay matches neither test, so
 * it is left out even when the application edits itself.
 */
#include "Pemblit/ScreenCapture/OwnWindow.h"

namespace Pemblit {

std::vector<uint32_t> OwnWindow::shown(const std::vector<OwnWindow>& windows, bool editsItself,
                                       const std::optional<QRectF>& mark)
{
    std::vector<uint32_t> kept;
    if (!editsItself)
        return kept;
    for (const OwnWindow& w : windows) {
        if (w.kind == Kind::window || (w.kind == Kind::pet && mark && w.frame.intersects(*mark)))
            kept.push_back(w.id);
    }
    return kept;
}

} // namespace Pemblit
