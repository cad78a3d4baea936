/*
 * Turns a key's Linux input code into the text it types. Layout names come from the X server or
 * the caller, are compiled into an xkbcommon keymap, and a fresh key state of that keymap answers
 * the lookup. The server's layout is kept in one shared object behind a mutex and reloaded on the
 * first lookup after it was marked stale. A lookup with given names builds its own layout and
 * leaves the shared one alone.
 */
#include "Pemblit/TalkShortcut/KeyboardLayout.h"

#include "Pemblit/TalkShortcut/MacKeyCodes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <mutex>
#include <vector>

namespace Pemblit {

namespace {

// Gives an xkbcommon object back through its unref function.
template <auto unref> struct Unref {
    template <class T> void operator()(T* object) const { unref(object); }
};

// load() fills these in order and stops at the first failure, so a non-null state implies the
// other two. The keymap and state hold their own references on what they were made from.
struct Layout {
    std::unique_ptr<xkb_context, Unref<xkb_context_unref>> context;
    std::unique_ptr<xkb_keymap, Unref<xkb_keymap_unref>> keymap;
    std::unique_ptr<xkb_state, Unref<xkb_state_unref>> state;
};

Layout load(const KeyboardLayout::Names* names)
{
    Layout layout;
    layout.context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!layout.context)
        return layout;
    xkb_rule_names ruleNames{};
    if (names) {
        // A null field makes xkbcommon use its default for that field. The pointers lead into the
        // caller's strings, which must outlive the keymap call below; the lambda takes a reference
        // so that no temporary copy is pointed at.
        auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        ruleNames = {orNull(names->rules), orNull(names->model), orNull(names->layout), orNull(names->variant),
                     orNull(names->options)};
    }
    layout.keymap.reset(xkb_keymap_new_from_names(layout.context.get(), names ? &ruleNames : nullptr,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (layout.keymap)
        layout.state.reset(xkb_state_new(layout.keymap.get()));
    return layout;
}

std::string typed(const Layout& layout, uint32_t evdevCode)
{
    if (!layout.state)
        return {};
    // For example, input code 30 becomes keycode 38.
    xkb_keycode_t keycode = evdevCode + MacKeyCodes::xKeycodeOffset;
    xkb_keysym_t keysym = xkb_state_key_get_one_sym(layout.state.get(), keycode);
    if (keysym == XKB_KEY_NoSymbol)
        return {};
    // Dead keys type nothing on their own (dead keys off): their symbols carry no text.
    char buffer[16];
    // The returned length counts the closing NUL: a two-byte character gives 3, so one is taken
    // off below. Zero means the symbol has no text and a negative value that the buffer is too
    // small; both end as empty text.
    int length = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    if (length <= 1)
        return {};
    return std::string(buffer, size_t(length - 1));
}

} // namespace

std::optional<KeyboardLayout::Names> KeyboardLayout::serverNames()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<Names> result;
    // True asks for an existing atom only, so a server without the property gives None and no new
    // atom is made.
    Atom property = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 8) {
            // Five NUL-separated strings: rules, model, layout, variant, options.
            std::vector<std::string> parts(1);
            for (unsigned long i = 0; i < count; ++i) {
                if (data[i] == 0)
                    parts.emplace_back();
                else
                    parts.back().push_back(char(data[i]));
            }
            // Each NUL opens a new part, so "evdev", "pc105", "de" and two empty strings, all
            // terminated, leave six parts. The resize drops the last one, and it pads a shorter
            // property with empty names.
            parts.resize(5);
            result = Names{parts[0], parts[1], parts[2], parts[3], parts[4]};
        }
        // Xlib allocated the data, and it must be freed even when its format was not the one
        // wanted.
        if (data)
            XFree(data);
    }
    XCloseDisplay(display);
    return result;
}

namespace {

struct ServerLayout {
    std::mutex lock;
    bool loaded = false;
    Layout layout;
};

ServerLayout& serverLayout()
{
    static ServerLayout layout;
    return layout;
}

} // namespace

std::string KeyboardLayout::text(uint32_t evdevCode)
{
    ServerLayout& s = serverLayout();
    // Held during loading and lookup, so a second caller waits for the first load and cannot see a
    // half-replaced layout.
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.loaded) {
        // Read when asked, not when announced: a new keymap may come before its names.
        std::optional<Names> names = serverNames();
        s.layout = load(names ? &*names : nullptr);
        // Set even if loading failed: lookups then return empty text until layoutChanged() asks
        // for another attempt.
        s.loaded = true;
    }
    return typed(s.layout, evdevCode);
}

void KeyboardLayout::layoutChanged()
{
    ServerLayout& s = serverLayout();
    std::lock_guard<std::mutex> hold(s.lock);
    // Does no X work here; the old layout stays in memory until the next text() replaces it.
    s.loaded = false;
}

std::string KeyboardLayout::text(uint32_t evdevCode, const Names& names)
{
    // Compiles a keymap on each call, so it costs far more than a lookup in the shared layout.
    return typed(load(&names), evdevCode);
}

} // namespace Pemblit
