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
        {fn, "fn", "fn"},
        {control, "control", "⌃"},
        {option, "option", "⌥"},
        {shift, "shift", "⇧"},
        {command, "command", "⌘"},
    };
    return table;
}

const std::map<uint16_t, std::string>& TalkShortcut::keyNames()
{
    static const std::map<uint16_t, std::string> names = [] {
        std::map<uint16_t, std::string> n{
            {49, "Space"}, {48, "⇥"},  {53, "⎋"},  {36, "↩"},  {76, "⌤"},  {51, "⌫"},
            {117, "⌦"},   {114, "Help"}, {71, "⌧"}, {123, "←"}, {124, "→"}, {125, "↓"},
            {126, "↑"},   {115, "↖"},  {119, "↘"}, {116, "⇞"}, {121, "⇟"},
        };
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
    std::vector<std::string> parts;
    for (const Modifiers::Member& m : Modifiers::members())
        if (modifiers.contains(m.bit))
            parts.push_back(m.glyph);
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        text += parts[i];
        if (i == 0 && parts.size() > 1 && parts[0] == "fn")
            text += " ";
    }
    if (key) {
        std::optional<std::string> name = keyName ? keyName(*key) : std::nullopt;
        text += name ? *name : "Key " + std::to_string(*key);
    }
    return text;
}

std::string TalkShortcut::glyphs() const
{
    return glyphs([](uint16_t code) -> std::optional<std::string> {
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
            if (text->utf8() == m.name) {
                set |= Modifiers(m.bit);
                known = true;
            }
        }
        if (!known)
            return {};
    }
    const JSValue* keyValue = object->find("key");
    if (!keyValue)
        return set.empty() ? TalkShortcut{} : TalkShortcut{set, std::nullopt};
    std::optional<double> number = keyValue->numberValue();
    // A 16-bit key code: a whole number, nothing fractional, negative or out of range.
    if (!number || !std::isfinite(*number) || *number != std::floor(*number) || *number < 0 || *number > 65535)
        return {};
    return TalkShortcut{set, uint16_t(*number)};
}

} // namespace Pemblit
