#pragma once

#include <optional>

class QRegion;
class QWidget;

namespace Pemblit {

// The few window-manager requests Qt has no words for.
class X11Window {
public:
    // Shows the window on every desktop (_NET_WM_STATE_STICKY, all desktops). Call it before
    // each show: a hidden window loses its states. Does nothing off X11.
    static void makeSticky(QWidget* window);
    // Lets pointer input reach the window only inside `region` (window coordinates), so clicks
    // elsewhere fall through to whatever is below; drawing is not clipped. False off X11 or
    // without the shape extension.
    static bool setInputShape(QWidget* window, const QRegion& region);
    // Cuts what the window shows to `pixels` (window coordinates in device pixels); none shows
    // the whole window again. False off X11 or without the shape extension.
    static bool setBoundingShape(QWidget* window, const std::optional<QRegion>& pixels);
    // Whether translucent windows blend with what is behind them: a compositing manager owns the
    // screen and composes it itself. One that leaves the composing to the X server (automatic
    // redirection) shows clear pixels black, as no compositor does. False off X11.
    static bool translucencyShows();
    // The window the window manager has made active (_NET_ACTIVE_WINDOW), none off X11 or
    // without a manager that says.
    static std::optional<unsigned long> activeWindow();
};

} // namespace Pemblit
