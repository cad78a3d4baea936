/*
 * Sends synthetic key, button and pointer events over its own X connection and remembers which
 * keys and buttons it holds down. Presses and releases pass through key() and buttonEvent(), which
 * keep those lists current for the destructor. Events are flushed but not waited for; sync() does
 * the waiting.
 */
#include "AppSupport/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace pemblit::testsupport {

XTestInput::XTestInput(const std::string& display)
{
    m_display = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    // A server without XTest is treated like a failed connection: the null m_display turns the
    // later calls into no-ops.
    if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (!m_display)
        return;
    for (unsigned code : m_keysDown)
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    for (unsigned button : m_buttonsDown)
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
    XCloseDisplay(m_display);
}

bool XTestInput::key(unsigned long keysym, bool down)
{
    if (!m_display)
        return false;
    KeyCode code = XKeysymToKeycode(m_display, keysym);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
    // Removing the code first keeps it listed at most once: pressing the same key twice leaves one
    // entry, and one release clears it.
    std::erase(m_keysDown, unsigned(code));
    if (down)
        m_keysDown.push_back(code);
    XFlush(m_display);
    return true;
}

bool XTestInput::press(unsigned long keysym)
{
    return key(keysym, true);
}

bool XTestInput::release(unsigned long keysym)
{
    return key(keysym, false);
}

bool XTestInput::tap(unsigned long keysym)
{
    // A keysym missing from the keymap fails at the press, and no release is sent.
    return key(keysym, true) && key(keysym, false);
}

void XTestInput::moveTo(int x, int y)
{
    if (!m_display)
        return;
    // Screen -1 means the screen the pointer is on; x and y are absolute there.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XFlush(m_display);
}

void XTestInput::buttonEvent(unsigned button, bool down)
{
    if (!m_display)
        return;
    XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
    std::erase(m_buttonsDown, button);
    if (down)
        m_buttonsDown.push_back(button);
    XFlush(m_display);
}

void XTestInput::buttonDown(unsigned button)
{
    buttonEvent(button, true);
}

void XTestInput::buttonUp(unsigned button)
{
    buttonEvent(button, false);
}

void XTestInput::sync()
{
    if (m_display)
        XSync(m_display, False);
}

} // namespace pemblit::testsupport
