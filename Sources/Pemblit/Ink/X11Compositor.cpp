/*
 * Returns the window that owns the default screen's _NET_WM_CM_S selection, held by a running
 * compositing manager, or None without a display or owner.
 */
#include "Pemblit/Ink/X11Compositor.h"

#include "Pemblit/Ink/ApplicationDisplay.h"

#include <X11/Xlib.h>

#include <string>

namespace Pemblit {

unsigned long compositorOwner()
{
    Display* display = applicationDisplay();
    if (!display)
        return None;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False));
}

} // namespace Pemblit
