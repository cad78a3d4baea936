#include "Pemblit/Updates/IdleTime.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>

namespace Pemblit {

double IdleTime::seconds()
{
    // One connection of our own: the query is rare and must not disturb the toolkit's.
    static std::once_flag once;
    static Display* display = nullptr;
    static bool extension = false;
    std::call_once(once, [] {
        display = XOpenDisplay(nullptr);
        int event = 0, error = 0;
        extension = display && XScreenSaverQueryExtension(display, &event, &error);
    });
    if (!display || !extension)
        return 0;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return 0;
    double seconds = 0;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

} // namespace Pemblit
