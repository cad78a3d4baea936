#include "Pemblit/App/X11Window.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QRegion>
#include <QWidget>

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace Pemblit {

void X11Window::makeSticky(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !window)
        return;
    Display* display = x11->display();
    const Window id = Window(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const long all = 0xFFFFFFFF;
    if (!window->isVisible()) {
        // Not mapped yet: the manager reads these at map time, and Qt keeps states it finds when
        // it adds its own. A withdrawn window loses them, so this runs before every show.
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool present = false;
        if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                present = present || atoms[i] == sticky;
            XFree(data);
        }
        if (!present)
            XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&sticky), 1);
        XChangeProperty(display, id, desktop, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&all), 1);
        XFlush(display);
        return;
    }
    // Mapped: the manager wants client messages.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] = long(sticky);
    event.xclient.data.l[3] = 1; // from a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    event.xclient.message_type = desktop;
    event.xclient.data.l[0] = all;
    event.xclient.data.l[1] = 1;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

std::optional<unsigned long> X11Window::activeWindow()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return std::nullopt;
    Display* display = x11->display();
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (active == None)
        return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> window;
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (count == 1 && format == 32)
            window = *reinterpret_cast<const unsigned long*>(data);
        XFree(data);
    }
    return window;
}

bool X11Window::setInputShape(QWidget* window, const QRegion& region)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !window)
        return false;
    Display* display = x11->display();
    int event = 0, error = 0;
    if (!XShapeQueryExtension(display, &event, &error))
        return false;
    // X counts in device pixels.
    const qreal ratio = window->devicePixelRatioF();
    std::vector<XRectangle> rectangles;
    for (const QRect& r : region) {
        const QRect pixels(QPoint(int(r.x() * ratio), int(r.y() * ratio)),
                           QPoint(int((r.x() + r.width()) * ratio) - 1, int((r.y() + r.height()) * ratio) - 1));
        rectangles.push_back({short(pixels.x()), short(pixels.y()), ushort(pixels.width()), ushort(pixels.height())});
    }
    XShapeCombineRectangles(display, Window(window->winId()), ShapeInput, 0, 0, rectangles.data(),
                            int(rectangles.size()), ShapeSet, Unsorted);
    XFlush(display);
    return true;
}

} // namespace Pemblit
