/*
 * Turns the pointer's next movement into a single callback, using raw motion events read from a
 * private X connection. Arming selects those events on the root window, and the connection's
 * socket then wakes the reader through a notifier. The reader empties the queue, deselects motion
 * and only then calls back, so the callback may arm the watch again at once.
 */
#include "Pemblit/App/PointerMotionWatch.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace Pemblit {

std::unique_ptr<PointerMotionWatch> PointerMotionWatch::open(std::function<void()> moved)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<PointerMotionWatch>(new PointerMotionWatch(display, opcode, std::move(moved)));
}

PointerMotionWatch::PointerMotionWatch(Display* display, int opcode, std::function<void()> moved)
    : m_display(display), m_opcode(opcode), m_moved(std::move(moved))
{
    m_notifier = new QSocketNotifier(qintptr(ConnectionNumber(display)), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PointerMotionWatch::takeEvents);
}

PointerMotionWatch::~PointerMotionWatch()
{
    // Goes before the connection closes, so the notifier never watches a closed descriptor.
    delete m_notifier;
    XCloseDisplay(m_display);
}

void PointerMotionWatch::select(bool motion)
{
    // A mask left all zero deselects, so the same request serves both directions.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (motion)
        XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    // Counting queued events does not flush output, so without this the selection could stay in
    // Xlib's buffer.
    XFlush(m_display);
}

void PointerMotionWatch::arm()
{
    if (m_armed)
        return;
    m_armed = true;
    select(true);
}

void PointerMotionWatch::takeEvents()
{
    bool moved = false;
    // XNextEvent blocks on an empty queue, hence the count first.
    while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        moved = moved || (event.type == GenericEvent && event.xcookie.extension == m_opcode);
    }
    if (!moved || !m_armed)
        return;
    // Motions already on their way after this are read and dropped.
    m_armed = false;
    select(false);
    if (m_moved)
        m_moved();
}

} // namespace Pemblit
