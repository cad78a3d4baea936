#include "Pemblit/App/X11Window.h"

#include "Pemblit/Ink/ApplicationDisplay.h"
#include "Pemblit/Ink/X11Compositor.h"

#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "Pemblit/ScreenCapture/WindowProperty.h"
#if PEMBLIT_HAVE_XCOMPOSITE
#include <X11/extensions/Xcomposite.h>
#endif

namespace Pemblit {

void X11Window::makeSticky(QWidget* window)
{
    Display* display = applicationDisplay();
    if (!display || !window)
        return;
    const Window id = Window(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const long all = 0xFFFFFFFF;
    if (!window->isVisible()) {
        // Not mapped yet: the manager reads these at map time, and Qt keeps states it finds when
        // it adds its own. A withdrawn window loses them, so this runs before every show.
        const std::vector<unsigned long> states = windowPropertyItems(display, id, state, XA_ATOM, 64);
        const bool present = std::find(states.begin(), states.end(), sticky) != states.end();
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

namespace {

#if PEMBLIT_HAVE_XCOMPOSITE
int redirectError = 0;

int noteRedirectError(Display*, XErrorEvent* error)
{
    redirectError = error->error_code;
    return 0;
}

// A compositor that composes the screen itself redirects every top-level window by hand, and the
// server lets only one client do that: a window of our own that may be redirected by hand has no
// such compositor over it. The probe uses its own connection, so the errors it expects stay there.
bool composedByHand(const char* displayName)
{
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return true;
    int event = 0, error = 0;
    bool byHand = true;
    if (XCompositeQueryExtension(display, &event, &error)) {
        const Window probe =
            XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
        XSync(display, False);
        redirectError = 0;
        XErrorHandler previous = XSetErrorHandler(noteRedirectError);
        XCompositeRedirectWindow(display, probe, CompositeRedirectManual);
        XSync(display, False);
        byHand = redirectError == BadAccess;
        if (redirectError == 0)
            XCompositeUnredirectWindow(display, probe, CompositeRedirectManual);
        XDestroyWindow(display, probe);
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    XCloseDisplay(display);
    return byHand;
}
#endif

} // namespace

bool X11Window::translucencyShows()
{
    const Window owner = compositorOwner();
    if (owner == None)
        return false;
#if PEMBLIT_HAVE_XCOMPOSITE
    // Asked again only when another compositor has taken the screen.
    static Window probedOwner = None;
    static bool byHand = true;
    if (owner != probedOwner) {
        byHand = composedByHand(DisplayString(applicationDisplay()));
        probedOwner = owner;
    }
    return byHand;
#else
    return true;
#endif
}

std::optional<unsigned long> X11Window::activeWindow()
{
    Display* display = applicationDisplay();
    if (!display)
        return std::nullopt;
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (active == None)
        return std::nullopt;
    const std::vector<unsigned long> windows =
        windowPropertyItems(display, DefaultRootWindow(display), active, XA_WINDOW, 1);
    if (windows.empty())
        return std::nullopt;
    return windows.front();
}

namespace {

// The display when it has the shape extension.
Display* shapingDisplay()
{
    Display* display = applicationDisplay();
    int event = 0, error = 0;
    return display && XShapeQueryExtension(display, &event, &error) ? display : nullptr;
}

void combine(Display* display, QWidget* window, int kind, const QRegion& pixels)
{
    std::vector<XRectangle> rectangles;
    for (const QRect& r : pixels)
        rectangles.push_back({short(r.x()), short(r.y()), ushort(r.width()), ushort(r.height())});
    XShapeCombineRectangles(display, Window(window->winId()), kind, 0, 0, rectangles.data(), int(rectangles.size()),
                            ShapeSet, YXBanded);
    XFlush(display);
}

} // namespace

bool X11Window::setInputShape(QWidget* window, const QRegion& region)
{
    Display* display = shapingDisplay();
    if (!display || !window)
        return false;
    // X counts in device pixels.
    const qreal ratio = window->devicePixelRatioF();
    QRegion pixels;
    for (const QRect& r : region)
        pixels += QRect(QPoint(int(r.x() * ratio), int(r.y() * ratio)),
                        QPoint(int((r.x() + r.width()) * ratio) - 1, int((r.y() + r.height()) * ratio) - 1));
    combine(display, window, ShapeInput, pixels);
    return true;
}

bool X11Window::setBoundingShape(QWidget* window, const std::optional<QRegion>& pixels)
{
    Display* display = shapingDisplay();
    if (!display || !window)
        return false;
    if (pixels) {
        combine(display, window, ShapeBounding, *pixels);
    } else {
        XShapeCombineMask(display, Window(window->winId()), ShapeBounding, 0, 0, None, ShapeSet);
        XFlush(display);
    }
    return true;
}

} // namespace Pemblit
