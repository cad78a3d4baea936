#pragma once

class QWidget;

namespace Pemblit {

// The few window-manager requests Qt has no words for.
class X11Window {
public:
    // Shows the window on every desktop (_NET_WM_STATE_STICKY, all desktops). Call it before
    // each show: a hidden window loses its states. Does nothing off X11.
    static void makeSticky(QWidget* window);
};

} // namespace Pemblit
