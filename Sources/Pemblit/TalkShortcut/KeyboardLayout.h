#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Pemblit {

// The keyboard layout in use, through xkbcommon: the X server's layout names when a display is
// reachable, else xkbcommon's defaults (which honour XKB_DEFAULT_LAYOUT and friends).
class KeyboardLayout {
public:
    struct Names {
        std::string rules, model, layout, variant, options;
    };
    // The X server's names (root property _XKB_RULES_NAMES), none without a display.
    static std::optional<Names> serverNames();

    // What the key (Linux input code) types without modifiers and with dead keys off; empty
    // when it types nothing. The server's layout is loaded when first needed and again after
    // each layoutChanged(). Safe from any thread.
    static std::string text(uint32_t evdevCode);
    // The server has a new keymap: the next text() reads its layout again.
    static void layoutChanged();
    // The same on a layout of the caller's choosing.
    static std::string text(uint32_t evdevCode, const Names& names);
};

} // namespace Pemblit
