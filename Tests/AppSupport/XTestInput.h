#pragma once

#include <string>
#include <vector>

struct _XDisplay;

namespace pemblit::testsupport {

// Input injected into an X server with the XTest extension, as a person would type and point.
// Every key and button still down is released when the object goes.
class XTestInput {
public:
    // Empty: the display named by DISPLAY.
    explicit XTestInput(const std::string& display = {});
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool connected() const { return m_display != nullptr; }

    // Keys by their X symbol (X11/keysym.h), e.g. XK_Alt_L; false when the keymap lacks it.
    bool press(unsigned long keysym);
    bool release(unsigned long keysym);
    bool tap(unsigned long keysym);
    void moveTo(int x, int y);
    void buttonDown(unsigned button = 1);
    void buttonUp(unsigned button = 1);
    // Returns once the server has handled everything sent.
    void sync();

    _XDisplay* display() const { return m_display; }

private:
    bool key(unsigned long keysym, bool down);
    void buttonEvent(unsigned button, bool down);

    _XDisplay* m_display = nullptr;
    std::vector<unsigned> m_keysDown;
    std::vector<unsigned> m_buttonsDown;
};

} // namespace pemblit::testsupport
