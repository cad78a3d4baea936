#pragma once

#include "Pemblit/RecordingShortcut/KeyboardState.h"

#include <memory>
#include <string>

namespace Pemblit {

// Key and button state of an X display through XQueryKeymap and XQueryPointer on its own
// connection. Mac modifiers meet X here: option → Alt, command → Super, control and shift as
// they are, fn → XF86Fn when the keymap has it (else never held). Where the server has XInput 2,
// its raw key and button events on the root window say when to read the state again, so nothing
// has to poll; XKB's keymap notices make it follow a new layout.
class XKeyboardState : public KeyboardState {
public:
    // None when the display cannot be opened (no X server, or a Wayland session without one).
    static std::unique_ptr<XKeyboardState> open(const std::string& displayName = {});
    ~XKeyboardState() override;

    KeySample sample(std::optional<uint16_t> key) override;
    bool isKeyDown(uint16_t macKeyCode) override;
    int eventSource() const override;
    bool takeEvents(bool read = true) override;

    struct Connection;

private:
    explicit XKeyboardState(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};

} // namespace Pemblit
