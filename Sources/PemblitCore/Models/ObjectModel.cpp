#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit::Members {

std::optional<JSString> string(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    if (member == nullptr) return std::nullopt;
    if (const JSString* found = member->stringValue()) return *found;
    return std::nullopt;
}

std::optional<double> number(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    if (member == nullptr) return std::nullopt;
    return member->numberValue();
}

std::optional<bool> boolean(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    if (member == nullptr) return std::nullopt;
    return member->boolValue();
}

std::optional<JSObject> object(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    if (member == nullptr) return std::nullopt;
    if (const JSObject* found = member->objectValue()) return *found;
    return std::nullopt;
}

std::optional<JSArray> array(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    if (member == nullptr) return std::nullopt;
    if (const JSArray* found = member->arrayValue()) return *found;
    return std::nullopt;
}

std::optional<std::vector<JSString>> strings(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    if (member == nullptr || !member->isArray()) return std::nullopt;
    std::vector<JSString> result;
    for (const JSValue& element : *member->arrayValue()) {
        if (const JSString* text = element.stringValue()) result.push_back(*text);
    }
    return result;
}

void setString(JSObject& object, const JSString& key, std::optional<JSString> value)
{
    object.set(key, value ? JSValue(std::move(*value)) : JSValue());
}

void setNumber(JSObject& object, const JSString& key, std::optional<double> value)
{
    object.set(key, value ? JSValue(*value) : JSValue());
}

void setBool(JSObject& object, const JSString& key, std::optional<bool> value)
{
    object.set(key, value ? JSValue(*value) : JSValue());
}

void setStrings(JSObject& object, const JSString& key, const std::optional<std::vector<JSString>>& value)
{
    if (!value) {
        object.set(key, JSValue());
        return;
    }
    std::vector<JSValue> elements;
    elements.reserve(value->size());
    for (const JSString& text : *value)
        elements.emplace_back(text);
    object.set(key, JSValue(std::move(elements)));
}

} // namespace pemblit::Members
