#include "RootGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pemblit::endtoend {

QImage RootGrab::take(const std::string& name)
{
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return {};
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    QImage image;
    if (XImage* pixels = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                   AllPlanes, ZPixmap)) {
        image = QImage(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; y < attributes.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(pixels, x, y);
                line[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
            }
        }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}

} // namespace pemblit::endtoend
