#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace Pemblit {

// The items of a window's 32-bit property (windows, atoms, cardinals, pixmaps) of `type`, or of any
// type with AnyPropertyType: at most `most` of them, none where the property is missing, of another
// type or of another format.
inline std::vector<unsigned long> windowPropertyItems(Display* display, Window window, Atom property, Atom type,
                                                      long most)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto* listed = reinterpret_cast<const unsigned long*>(data);
        items.assign(listed, listed + count);
    }
    if (data)
        XFree(data);
    return items;
}

} // namespace Pemblit
