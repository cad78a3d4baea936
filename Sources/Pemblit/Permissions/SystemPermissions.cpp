#include "Pemblit/Permissions/SystemPermissions.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

namespace Pemblit {

SystemPermissions::SystemPermissions(std::string displayName) : m_displayName(std::move(displayName)) {}

bool SystemPermissions::needsX11Session() const
{
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return session && std::strcmp(session, "wayland") == 0;
}

bool SystemPermissions::isGranted() const
{
    if (needsX11Session())
        return false;
    // A fresh connection each time: the check runs once a second and must survive a server restart.
    Display* display = XOpenDisplay(m_displayName.empty() ? nullptr : m_displayName.c_str());
    if (!display)
        return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, 1, 1, AllPlanes, ZPixmap);
    bool granted = image != nullptr;
    if (image)
        XDestroyImage(image);
    XCloseDisplay(display);
    return granted;
}

} // namespace Pemblit
