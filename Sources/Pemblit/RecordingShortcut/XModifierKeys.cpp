#include "Pemblit/RecordingShortcut/XModifierKeys.h"

#include "Pemblit/TalkShortcut/TalkShortcut.h"

#include <X11/keysym.h>

#include <algorithm>

namespace Pemblit {

namespace {

// XF86Fn: the Fn key, where a keymap has it (its symbol is the input code 0x1d0 above 0x10081000).
constexpr unsigned long fnKeysym = 0x100811d0;

} // namespace

const std::vector<XModifierKeys>& XModifierKeys::table()
{
    using M = TalkShortcut::Modifiers;
    static const std::vector<XModifierKeys> keys{
        {M::shift, {XK_Shift_L, XK_Shift_R}, {56, 60}},
        {M::control, {XK_Control_L, XK_Control_R}, {59, 62}},
        {M::option, {XK_Alt_L, XK_Alt_R}, {58, 61}},
        {M::command, {XK_Super_L, XK_Super_R}, {55, 54}},
        {M::fn, {fnKeysym}, {63}},
    };
    return keys;
}

int XModifierKeys::modifierOf(unsigned long keysym)
{
    for (const XModifierKeys& m : table())
        if (std::find(m.keysyms.begin(), m.keysyms.end(), keysym) != m.keysyms.end())
            return m.modifier;
    return 0;
}

} // namespace Pemblit
