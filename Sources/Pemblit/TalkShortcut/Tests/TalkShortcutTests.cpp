/*
 * Checks reading, writing and display of shortcuts, key text under chosen layouts, and the mapping
 * between Mac and Linux key codes. Malformed JSON is expected to give the default shortcut, and
 * valid shortcuts must survive being written and read. Most display cases pass their own naming
 * function, which keeps them independent of the machine's layout. The test of the process's own
 * layout changes the environment and relies on doing so before the first lookup loads that layout.
 */
#include "Pemblit/TalkShortcut/KeyboardLayout.h"
#include "Pemblit/TalkShortcut/MacKeyCodes.h"
#include "Pemblit/TalkShortcut/TalkShortcut.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSValue.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Pemblit;
using M = TalkShortcut::Modifiers;

namespace {

TalkShortcut decode(const char* json)
{
    return TalkShortcut::fromJSON(pemblit::JSON::parse(std::string_view(json)));
}

std::string encode(const TalkShortcut& s)
{
    return pemblit::JSON::stringifyUTF8(s.toJSON());
}

} // namespace

TEST(TalkShortcut, ReadingNeverFails)
{
    const TalkShortcut standard = TalkShortcut::defaultShortcut();
    struct Case {
        const char* json;
        TalkShortcut expected;
    } cases[] = {
        {R"({"modifiers":["option","command"]})", standard},
        {R"({"modifiers":["command","option"]})", standard},
        {R"({"modifiers":["fn","control","shift"],"key":49})", {M(M::fn | M::control | M::shift), 49}},
        {R"({"modifiers":["control","control"]})", {M(M::control), std::nullopt}},
        {R"({"modifiers":[],"key":96})", {M(), 96}},
        {R"({"modifiers":["shift"],"key":65535})", {M(M::shift), 65535}},
        {R"({"modifiers":["shift"],"key":0})", {M(M::shift), 0}},
        // Everything unreadable gives the default, never a part of what was there.
        {R"({"modifiers":[]})", standard},
        {R"({"modifiers":["shift","hyper"]})", standard},
        {R"({"modifiers":["Shift"]})", standard},
        {R"({"modifiers":["shift",1]})", standard},
        {R"({"modifiers":"shift"})", standard},
        {R"({"key":49})", standard},
        {R"({"modifiers":["shift"],"key":null})", standard},
        {R"({"modifiers":["shift"],"key":-1})", standard},
        {R"({"modifiers":["shift"],"key":65536})", standard},
        {R"({"modifiers":["shift"],"key":4.5})", standard},
        {R"({"modifiers":["shift"],"key":"49"})", standard},
        {R"(["option","command"])", standard},
        {R"("option")", standard},
        {R"(null)", standard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decode(c.json), c.expected);
    }
    // A default-constructed value is not an object, so it takes the same path as the non-object
    // texts above.
    EXPECT_EQ(TalkShortcut::fromJSON(pemblit::JSValue()), standard);
}

TEST(TalkShortcut, WritesNamesInTableOrderAndTheKeyOnlyWhenThereIsOne)
{
    EXPECT_EQ(encode(TalkShortcut::defaultShortcut()), R"({"modifiers":["option","command"]})");
    // The bits are combined in a different order from the expected names, which shows that the
    // table decides the order.
    EXPECT_EQ(encode({M(M::command | M::shift | M::control | M::fn | M::option), 122}),
              R"({"modifiers":["fn","control","option","shift","command"],"key":122})");
    EXPECT_EQ(encode({M(), 96}), R"({"modifiers":[],"key":96})");
    // Key 0 is included because it must come back as a key and not be taken for a missing one.
    for (const TalkShortcut& s : {TalkShortcut{M(M::control), 0}, TalkShortcut{M(M::fn), std::nullopt},
                                  TalkShortcut{M(M::shift | M::command), 117}})
        EXPECT_EQ(TalkShortcut::fromJSON(s.toJSON()), s);
}

TEST(TalkShortcut, Glyphs)
{
    // Stands for a layout that has no name for the key, which forces the numeric form.
    auto noCharacter = [](uint16_t) -> std::optional<std::string> { return std::nullopt; };
    struct Case {
        TalkShortcut shortcut;
        std::string expected;
    } cases[] = {
        {TalkShortcut::defaultShortcut(), "Alt+Super"},
        {{M(M::fn | M::option | M::command), 49}, "Fn+Alt+Super+Space"},
        {{M(M::fn | M::control), std::nullopt}, "Fn+Ctrl"},
        {{M(M::fn), 49}, "Fn+Space"},
        {{M(M::fn), std::nullopt}, "Fn"},
        {{M(M::control | M::shift), 122}, "Ctrl+Shift+F1"},
        {{M(), 90}, "F20"},
        {{M(), 96}, "F5"},
        {{M(M::command), 53}, "Super+Esc"},
        {{M(M::control), 0}, "Ctrl+Key 0"},
        {{M(M::shift | M::option), 116}, "Alt+Shift+Page Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Looks in the fixed table alone, so code 0, a letter key, appears as "Key 0" here and not
        // as the letter some layout would give it.
        EXPECT_EQ(c.shortcut.glyphs([](uint16_t code) -> std::optional<std::string> {
            auto it = TalkShortcut::keyNames().find(code);
            return it == TalkShortcut::keyNames().end() ? std::nullopt : std::optional(it->second);
        }),
                  c.expected);
    }
    EXPECT_EQ(TalkShortcut({M(M::shift), 300}).glyphs(noCharacter), "Shift+Key 300");
    // The 17 named keys plus F1 to F20; a code listed twice would make the map smaller.
    EXPECT_EQ(TalkShortcut::keyNames().size(), 37u);
}

// Ordinary keys are named by what they type on the layout, found by their place on the keyboard.
TEST(TalkShortcut, KeysAreNamedByTheLayout)
{
    KeyboardLayout::Names us{"evdev", "pc105", "us", "", ""};
    KeyboardLayout::Names german{"evdev", "pc105", "de", "", ""};
    auto typed = [](uint16_t mac, const KeyboardLayout::Names& names) {
        // The code is dereferenced unchecked, so a caller may pass only Mac codes that have a
        // Linux counterpart.
        return KeyboardLayout::text(*MacKeyCodes::evdevCode(mac), names);
    };
    EXPECT_EQ(typed(0, us), "a");
    EXPECT_EQ(typed(6, us), "z");
    EXPECT_EQ(typed(6, german), "y"); // the same key types y on a German keyboard
    EXPECT_EQ(typed(41, us), ";");
    EXPECT_EQ(typed(50, german), ""); // a dead key types nothing alone

    // The process's own layout: xkbcommon's default, chosen here through its environment.
    unsetenv("DISPLAY");
    // Both variables must be set before the first character() call, because the layout is loaded
    // once and then kept. Without a display no server names are found, so xkbcommon's defaults
    // apply and read this variable. The changes last for the rest of the process.
    setenv("XKB_DEFAULT_LAYOUT", "us", 1);
    EXPECT_EQ(TalkShortcut::character(0), "A");
    EXPECT_EQ(TalkShortcut::character(49), std::nullopt); // a space is no name
    EXPECT_EQ(TalkShortcut::character(127), std::nullopt); // no such key
    // Code 12 has no fixed name, so Q comes from the layout; the next line's Space comes from the
    // fixed table, even though character(49) gives none.
    EXPECT_EQ(TalkShortcut({M(M::control), 12}).glyphs(), "Ctrl+Q");
    EXPECT_EQ(TalkShortcut({M(M::option | M::command), 49}).glyphs(), "Alt+Super+Space");
}

TEST(MacKeyCodes, SameKeyBothWays)
{
    struct Case {
        uint16_t mac;
        uint32_t evdev;
    } cases[] = {{0, 30}, {49, 57}, {53, 1}, {122, 59}, {90, 190}, {123, 105}, {126, 103}, {58, 56}, {55, 125}};
    for (const Case& c : cases) {
        EXPECT_EQ(MacKeyCodes::evdevCode(c.mac), c.evdev);
        EXPECT_EQ(MacKeyCodes::macKeyCode(c.evdev), c.mac);
        // The X keycode is the Linux code plus 8: Mac code 49 is 57 in Linux and 65 in X, and 65
        // must lead back to 49.
        EXPECT_EQ(MacKeyCodes::fromXKeycode(c.evdev + 8), c.mac);
    }
    EXPECT_EQ(MacKeyCodes::evdevCode(52), std::nullopt);
    // An X keycode below 8 has no Linux code. Without the range check, 3 minus 8 would wrap round
    // to a huge unsigned number.
    EXPECT_EQ(MacKeyCodes::fromXKeycode(3), std::nullopt);
}
