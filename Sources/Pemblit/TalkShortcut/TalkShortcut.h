#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pemblit {
class JSValue;
}

namespace Pemblit {

// The push-to-talk chord: a set of modifier keys and an optional ordinary key. Key codes and
// modifier names are the settings file's own (Mac virtual key codes), so a settings file moves
// between machines unchanged; they become X keycodes only where the poller meets X.
struct TalkShortcut {
    struct Modifiers {
        int rawValue = 0;

        static constexpr int fn = 1;
        static constexpr int control = 2;
        static constexpr int option = 4;
        static constexpr int shift = 8;
        static constexpr int command = 16;

        struct Member {
            int bit;
            const char* name;
            const char* glyph;
        };
        // The one table for encoding, decoding and glyphs, in their fixed order.
        static const std::vector<Member>& members();

        constexpr Modifiers() = default;
        constexpr explicit Modifiers(int raw) : rawValue(raw) {}
        constexpr bool contains(int bits) const { return (rawValue & bits) == bits; }
        constexpr bool empty() const { return rawValue == 0; }
        constexpr Modifiers operator|(Modifiers o) const { return Modifiers(rawValue | o.rawValue); }
        Modifiers& operator|=(Modifiers o)
        {
            rawValue |= o.rawValue;
            return *this;
        }
        bool operator==(const Modifiers&) const = default;
    };

    Modifiers modifiers{Modifiers::option | Modifiers::command};
    std::optional<uint16_t> key;

    // option + command, no key.
    static TalkShortcut defaultShortcut() { return {}; }

    using KeyName = std::function<std::optional<std::string>(uint16_t)>;
    // The chord as shown to the person, e.g. "Alt+Super" or "Fn+Alt+Super+Space".
    std::string glyphs() const;
    std::string glyphs(const KeyName& keyName) const;

    // 17 named keys and the function keys F1 to F20.
    static const std::map<uint16_t, std::string>& keyNames();
    // What the key types on the keyboard layout in use (upper-cased), or none.
    static std::optional<std::string> character(uint16_t keyCode);

    // (Include "PemblitCore/JS/JSValue.h" to use these; kept out of here for moc.)
    // {"modifiers": [names in table order], "key": code (only with a key)}.
    pemblit::JSValue toJSON() const;
    // Never fails: anything unreadable gives the default shortcut.
    static TalkShortcut fromJSON(const pemblit::JSValue& value);

    bool operator==(const TalkShortcut&) const = default;
};

} // namespace Pemblit
