/*
 * Reads and writes single members of an object for the model accessors. The scalar, object and
 * array readers all go through `held`, which finds the member and applies one JSValue accessor;
 * lists go through the shared list helpers. A missing member and one of another type both read as
 * none, so callers cannot tell them apart here.
 */
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit::Members {

namespace {

// Two overloads even out the accessors, some of which return an optional and others a pointer.
template <class T> std::optional<T> taken(std::optional<T> found)
{
    return found;
}
template <class T> std::optional<T> taken(const T* found)
{
    if (found == nullptr) return std::nullopt;
    // Copies the value, so the result stays valid after the object changes or is gone.
    return *found;
}

// The member as `get` (a JSValue accessor) reads it; absent when there is no member.
template <auto get> auto held(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    using Read = decltype(taken((member->*get)()));
    // The `decltype` above evaluates nothing, so a null `member` is not dereferenced before this
    // test.
    if (member == nullptr) return Read();
    return taken((member->*get)());
}

} // namespace

std::optional<JSString> string(const JSObject& object, const JSString& key)
{
    return held<&JSValue::stringValue>(object, key);
}

std::optional<double> number(const JSObject& object, const JSString& key)
{
    return held<&JSValue::numberValue>(object, key);
}

std::optional<bool> boolean(const JSObject& object, const JSString& key)
{
    return held<&JSValue::boolValue>(object, key);
}

std::optional<JSObject> object(const JSObject& object, const JSString& key)
{
    return held<&JSValue::objectValue>(object, key);
}

std::optional<JSArray> array(const JSObject& object, const JSString& key)
{
    return held<&JSValue::arrayValue>(object, key);
}

std::optional<std::vector<JSString>> strings(const JSObject& object, const JSString& key)
{
    return detail::readList<JSString>(object, key, &JSValue::stringValue);
}

void setString(JSObject& object, const JSString& key, std::optional<JSString> value)
{
    // An empty optional still calls `set`, with a default-constructed value.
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
    detail::writeList(object, key, value, [](const JSString& text) { return JSValue(text); });
}

} // namespace pemblit::Members
