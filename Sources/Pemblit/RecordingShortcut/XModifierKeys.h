#pragma once

#include <cstdint>
#include <vector>

namespace Pemblit {

// The X keys of the Mac modifiers: option → Alt, command → Super, control and shift as they are,
// fn → XF86Fn where a keymap has it.
struct XModifierKeys {
    int modifier;                        // a TalkShortcut::Modifiers bit
    std::vector<unsigned long> keysyms;  // the X symbols of its keys
    std::vector<uint16_t> macKeys;       // the Mac keys that stand for it

    static const std::vector<XModifierKeys>& table();
    // The modifier bit the key of an X symbol stands for; 0 for an ordinary key.
    static int modifierOf(unsigned long keysym);
};

} // namespace Pemblit
