/*
 * Reads a window list from a root window property directly through Xlib and copies it into a
 * vector, so the buffer Xlib allocated can be freed before returning.
 */
#include "AppSupport/XRootWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pemblit::testsupport {

std::vector<unsigned long> rootWindows(Display* display, const char* property)
{
    const Atom atom = XInternAtom(display, property, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> windows;
    if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        // Xlib delivers format 32 items as longs, even where a long has 64 bits, hence the element
        // type.
        const auto* listed = reinterpret_cast<const unsigned long*>(data);
        windows.assign(listed, listed + count);
    }
    if (data)
        XFree(data);
    return windows;
}

} // namespace pemblit::testsupport
