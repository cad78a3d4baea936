/*
 * Polls one named window from a background thread and counts the looks at which it was hidden or
 * translucent. The thread searches the window tree until the name turns up, then keeps checking
 * that window id. Results reach the caller through atomics, and stop() joins the thread before it
 * returns the count.
 */
#include "BlinkWatch.h"

#include "AppSupport/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "Pemblit/ScreenCapture/WindowProperty.h"

#include <chrono>
#include <functional>

namespace pemblit::endtoend {

namespace {

// Depth first, the window itself before its children; the first match ends the search, and 0 means
// none.
Window named(Display* x, Window window, const std::string& name)
{
    char* title = nullptr;
    if (XFetchName(x, window, &title) && title) {
        const bool match = name == title;
        XFree(title);
        if (match)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(x, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = named(x, children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}

// _NET_WM_WINDOW_OPACITY, fully opaque when absent.
unsigned long opacity(Display* x, Window window, Atom atom)
{
    const std::vector<unsigned long> values = Pemblit::windowPropertyItems(x, window, atom, XA_CARDINAL, 1);
    // The mask keeps the low 32 bits of the long, so a full value compares equal to 0xffffffff.
    return values.empty() ? 0xffffffffUL : values.front() & 0xffffffffUL;
}

} // namespace

// m_thread is declared last, so the names and flags that run() uses are initialised before the
// thread starts.
BlinkWatch::BlinkWatch(std::string display, std::string windowName)
    : m_display(std::move(display)), m_name(std::move(windowName)), m_thread([this] { run(); })
{
}

BlinkWatch::~BlinkWatch() { stop(); }

int BlinkWatch::stop()
{
    m_stop = true;
    // The joinable test lets the destructor call this again after an explicit stop().
    if (m_thread.joinable())
        m_thread.join();
    return m_blinks;
}

void BlinkWatch::run()
{
    pemblit::testsupport::toleratePassingWindows();
    Display* x = XOpenDisplay(m_display.c_str());
    if (!x)
        return;
    const Atom opacityAtom = XInternAtom(x, "_NET_WM_WINDOW_OPACITY", False);
    Window window = 0;
    while (!m_stop) {
        if (!window)
            window = named(x, DefaultRootWindow(x), m_name);
        if (window) {
            m_found = true;
            XWindowAttributes a;
            const bool mapped = XGetWindowAttributes(x, window, &a) && a.map_state == IsViewable;
            // Counts looks, not transitions: 40 ms unmapped adds up to about ten. A window
            // destroyed after it was found also counts, because its attributes can no longer be
            // read.
            if (!mapped || opacity(x, window, opacityAtom) < 0xffffffffUL)
                ++m_blinks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    XCloseDisplay(x);
}

} // namespace pemblit::endtoend
