/*
 * Looks up windows while other programs may be destroying theirs. Both lookups first install a
 * process-wide error handler that lets BadWindow pass, so a request on a vanished window merely
 * reports failure and the search goes on.
 */
#include "AppSupport/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "Pemblit/ScreenCapture/WindowProperty.h"

#include <functional>
#include <mutex>

namespace pemblit::testsupport {

namespace {

XErrorHandler previousHandler = nullptr;

int passingWindowsTolerated(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

void toleratePassingWindows()
{
    static std::once_flag once;
    // Installed once only: a second XSetErrorHandler would return this same handler as the
    // previous one, and any other error would then recurse without end.
    std::call_once(once, [] { previousHandler = XSetErrorHandler(passingWindowsTolerated); });
}

std::vector<unsigned long> rootWindows(Display* display, const char* property)
{
    toleratePassingWindows();
    return Pemblit::windowPropertyItems(display, DefaultRootWindow(display), XInternAtom(display, property, False),
                                        XA_WINDOW, 1024);
}

std::vector<unsigned long> mappedWindowsNamed(Display* display, const std::string& name)
{
    toleratePassingWindows();
    std::vector<unsigned long> found;
    // Visits a window before its children. A std::function is used so that the lambda can call
    // itself by name.
    std::function<void(Window)> visit = [&](Window window) {
        char* title = nullptr;
        if (XFetchName(display, window, &title) && title) {
            XWindowAttributes attributes;
            // IsViewable also requires every ancestor to be mapped, so a mapped window inside an
            // unmapped parent is left out.
            if (name == title && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
                found.push_back(window);
            XFree(title);
        }
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                visit(children[i]);
            if (children)
                XFree(children);
        }
    };
    visit(DefaultRootWindow(display));
    return found;
}

} // namespace pemblit::testsupport
