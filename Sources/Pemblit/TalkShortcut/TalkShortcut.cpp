/*
 * Converts a shortcut to display text and to and from its JSON form. One modifier table drives all
 * three, so its order fixes both the label and the written list. Key names come first from a fixed
 * table and then from the current keyboard layout, with the bare code as the last resort. Reading
 * is all or nothing: one bad part gives the default shortcut, not a chord made from the rest.
 */
#include "Pemblit/TalkShortcut/TalkShortcut.h"

#include "Pemblit/TalkShortcut/KeyboardLayout.h"
#include "Pemblit/TalkShortcut/MacKeyCodes.h"
#include "PemblitCore/JS/JSValue.h"

#include <QString>

#include <cmath>

namespace Pemblit {

using pemblit::JSArray;
using pemblit::JSObject;
using pemblit::JSValue;

const std::vector<TalkShortcut::Modifiers::Member>& TalkShortcut::Modifiers::members()
{
    static const std::vector<Member> table{
        {fn, "fn", "Fn"},
        {control, "control", "Ctrl"},
        {option, "option", "Alt"},
        {shift, "shift", "Shift"},
        {command, "command", "Super"},
    };
    return table;
}

const std::map<uint16_t, std::string>& TalkShortcut::keyNames()
{
    static const std::map<uint16_t, std::string> names = [] {
        std::map<uint16_t, std::string> n{
            // Named as PC keyboards label the keys these codes sit on (Help is Insert there, Clear Num Lock).
            {49, "Space"},     {48, "Tab"},      {53, "Esc"},   {36, "Enter"}, {76, "Keypad Enter"},
            {51, "Backspace"}, {117, "Delete"},  {114, "Insert"}, {71, "Num Lock"}, {123, "Left"},
            {124, "Right"},    {125, "Down"},    {126, "Up"},    {115, "Home"}, {119, "End"},
            {116, "Page Up"},  {121, "Page Down"},
        };
        // The position gives the number: 122 at index 0 is F1, 96 at index 4 is F5 and 90 at index
        // 19 is F20. The codes are not in numeric order, so the list must keep this order and
        // match the loop's count of 20.
        const uint16_t functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                         103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
        for (int i = 0; i < 20; ++i)
            n[functionKeys[i]] = "F" + std::to_string(i + 1);
        return n;
    }();
    return names;
}

std::optional<std::string> TalkShortcut::character(uint16_t keyCode)
{
    auto evdev = MacKeyCodes::evdevCode(keyCode);
    if (!evdev)
        return std::nullopt;
    QString text = QString::fromStdString(KeyboardLayout::text(*evdev));
    // Used just to decide whether anything can be seen. A space or control character alone gives
    // no name; otherwise the whole typed text is returned in upper case, so "a" becomes "A".
    QString visible;
    for (QChar c : text)
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            visible += c;
    if (visible.isEmpty())
        return std::nullopt;
    return text.toUpper().toStdString();
}

std::string TalkShortcut::glyphs(const KeyName& keyName) const
{
    // Key names joined by "+", as Linux desktops write shortcuts ("Alt+Super", "Ctrl+Shift+F1").
    std::vector<std::string> parts;
    for (const Modifiers::Member& m : Modifiers::members())
        if (modifiers.contains(m.bit))
            parts.push_back(m.glyph);
    if (key) {
        // An empty function counts as having no name for the key. Code 300 without a name is then
        // shown as "Key 300".
        std::optional<std::string> name = keyName ? keyName(*key) : std::nullopt;
        parts.push_back(name ? *name : "Key " + std::to_string(*key));
    }
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? "+" : "") + parts[i];
    return text;
}

std::string TalkShortcut::glyphs() const
{
    return glyphs([](uint16_t code) -> std::optional<std::string> {
        // The fixed names must be tried first: code 49 types a space, for which character() has no
        // name, but it is listed here as "Space".
        auto it = keyNames().find(code);
        if (it != keyNames().end())
            return it->second;
        return character(code);
    });
}

JSValue TalkShortcut::toJSON() const
{
    JSArray names;
    for (const Modifiers::Member& m : Modifiers::members())
        if (modifiers.contains(m.bit))
            names.push_back(JSValue(m.name));
    JSObject object{{"modifiers", JSValue(names)}};
    // The presence of the member marks a key, since 0 is a valid code. The modifier list is
    // written even when empty; an empty list without a key reads back as the default shortcut.
    if (key)
        object.set("key", JSValue(int(*key)));
    return JSValue(object);
}

TalkShortcut TalkShortcut::fromJSON(const JSValue& value)
{
    const JSObject* object = value.objectValue();
    if (!object)
        return {};
    const JSValue* modifierList = object->find("modifiers");
    const JSArray* names = modifierList ? modifierList->arrayValue() : nullptr;
    if (!names)
        return {};
    Modifiers set;
    for (const JSValue& name : *names) {
        const pemblit::JSString* text = name.stringValue();
        if (!text)
            return {};
        bool known = false;
        for (const Modifiers::Member& m : Modifiers::members()) {
            // Names must match exactly, including case. A repeated name sets the same bit again
            // and changes nothing.
            if (text->utf8() == m.name) {
                set |= Modifiers(m.bit);
                known = true;
            }
        }
        // Skipping the unknown name would turn "shift" plus "hyper" into shift alone, a different
        // chord from the one stored.
        if (!known)
            return {};
    }
    const JSValue* keyValue = object->find("key");
    // Modifiers alone make a valid chord, but no modifiers and no key would leave nothing to
    // press. A key that is present but null does not take this path; it fails the number check
    // below.
    if (!keyValue)
        return set.empty() ? TalkShortcut{} : TalkShortcut{set, std::nullopt};
    std::optional<double> number = keyValue->numberValue();
    // A 16-bit key code: a whole number, nothing fractional, negative or out of range.
    if (!number || !std::isfinite(*number) || *number != std::floor(*number) || *number < 0 || *number > 65535)
        return {};
    // The checks above must come first, because converting a double outside the 16-bit range is
    // undefined. 65535 still fits; 65536 has already been turned away.
    return TalkShortcut{set, uint16_t(*number)};
}

} // namespace Pemblit
