#pragma once

#include "Pemblit/RecordingShortcut/KeyboardState.h"

#include <memory>
#include <string>

namespace Pemblit {

// Key and button state of an X display through XQueryKeymap and XQueryPointer on its own
// connection. Mac modifiers meet X here: option → Alt, command → Super, control and shift as
// they are, fn → XF86Fn when the keymap has it (else never held).
class XKeyboardState : public KeyboardState {
public:
    // None when the display cannot be opened (no X server, or a Wayland session without one).
    static std::unique_ptr<XKeyboardState> open(const std::string& displayName = {});
    ~XKeyboardState() override;

    KeySample sample(std::optional<uint16_t> key) override;
    bool isKeyDown(uint16_t macKeyCode) override;

    struct Connection;

private:
    explicit XKeyboardState(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};

} // namespace Pemblit
