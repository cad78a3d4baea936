#pragma once

#include "Pemblit/ScreenCapture/ScreenSource.h"

namespace Pemblit {

// Screens and grabs on an X11 display. Grabs are composed from the other windows' own pictures, so
// nothing of the application leaves the screen. Only where the server lacks Composite are the own
// windows on the grabbed display made invisible for the grab: ink panels stop drawing (they stay
// mapped, so a stroke in progress goes on), other windows turn transparent under a compositor or are
// hidden without one, and come back right after.
class X11ScreenSource : public ScreenSource {
public:
    X11ScreenSource();
    bool accessGranted() override;
    std::vector<Display> displays() override;
    std::optional<QPointF> pointer() override;
    void grab(const Display& display, QSize size, const Filter& filter, std::function<void(Grab)> done) override;
    QString frontmostTitle() override;

    // How long hidden windows get to leave the screen before the grab.
    static constexpr int settleMilliseconds = 60;
};

} // namespace Pemblit
