#pragma once

// Typed views over JSObject records. The object is the record: a model stores nothing
// but its `object`, every property reads and writes the member named like the property,
// and members the model does not know survive untouched.
//
//     class Point : public ObjectModel<Point> {
//     public:
//         using ObjectModel::ObjectModel;
//         PEMBLIT_MEMBER(double, x, setX)     // std::optional<double> x() const; void setX(...)
//         PEMBLIT_VALUE_MEMBER(tag, setTag)   // JSValue tag() const; void setTag(JSValue)
//     };
//
// Typed reads never fail and never convert: a missing member, undefined, null or a member
// of another kind reads as absent. Writing absent stores undefined, which keeps the key in
// its place and leaves it out of JSON.

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Models/ModelShapeError.h"
#include "PemblitCore/Models/TextEnum.h"

#include <concepts>
#include <optional>
#include <type_traits>
#include <vector>

namespace pemblit {

template <class Derived> class ObjectModel;

template <class T>
concept Model = std::derived_from<T, ObjectModel<T>> && std::constructible_from<T, JSObject>;

namespace detail {
template <class T> struct IsModelList : std::false_type {};
template <Model T> struct IsModelList<std::vector<T>> : std::true_type {};

// The elements that `pick` (a JSValue accessor) finds, each made a T, in order; absent
// when the member is not an array.
template <class T, class Part>
std::optional<std::vector<T>> readList(const JSObject& object, const JSString& key,
                                       const Part* (JSValue::*pick)() const)
{
    const JSValue* member = object.find(key);
    if (member == nullptr || !member->isArray()) return std::nullopt;
    std::vector<T> result;
    for (const JSValue& element : *member->arrayValue()) {
        if (const Part* found = (element.*pick)()) result.emplace_back(*found);
    }
    return result;
}

// Stores the list as an array of `toValue` of each element; absent stores undefined.
template <class T, class ToValue>
void writeList(JSObject& object, const JSString& key, const std::optional<std::vector<T>>& value,
               ToValue toValue)
{
    if (!value) {
        object.set(key, JSValue());
        return;
    }
    std::vector<JSValue> elements;
    elements.reserve(value->size());
    for (const T& element : *value)
        elements.push_back(toValue(element));
    object.set(key, JSValue(std::move(elements)));
}
} // namespace detail

// Typed member reads and writes on a JSObject.
namespace Members {

std::optional<JSString> string(const JSObject& object, const JSString& key);
std::optional<double> number(const JSObject& object, const JSString& key);
std::optional<bool> boolean(const JSObject& object, const JSString& key);
std::optional<JSObject> object(const JSObject& object, const JSString& key);
// The array's elements as they are.
std::optional<JSArray> array(const JSObject& object, const JSString& key);
// The array's string elements in order; other elements are skipped.
std::optional<std::vector<JSString>> strings(const JSObject& object, const JSString& key);

template <Model T> std::optional<T> model(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    if (member == nullptr || !member->isObject()) return std::nullopt;
    return T(*member->objectValue());
}

// One model per object element, in order; other elements are skipped.
template <Model T> std::optional<std::vector<T>> models(const JSObject& object, const JSString& key)
{
    return detail::readList<T>(object, key, &JSValue::objectValue);
}

// The case named by a string member, compared by canonical equivalence.
template <TextEnum E> std::optional<E> raw(const JSObject& object, const JSString& key)
{
    const JSValue* member = object.find(key);
    if (member == nullptr || !member->isString()) return std::nullopt;
    return caseFromEquivalentText<E>(*member->stringValue());
}

// Writes; absent stores undefined. A write never deletes a key.
void setString(JSObject& object, const JSString& key, std::optional<JSString> value);
void setNumber(JSObject& object, const JSString& key, std::optional<double> value);
void setBool(JSObject& object, const JSString& key, std::optional<bool> value);
void setStrings(JSObject& object, const JSString& key, const std::optional<std::vector<JSString>>& value);

// Stores a copy of the model's object.
template <Model T> void setModel(JSObject& object, const JSString& key, const std::optional<T>& value)
{
    object.set(key, value ? JSValue(value->object) : JSValue());
}

template <Model T>
void setModels(JSObject& object, const JSString& key, const std::optional<std::vector<T>>& value)
{
    detail::writeList(object, key, value, [](const T& model) { return model.value(); });
}

template <TextEnum E> void setRaw(JSObject& object, const JSString& key, std::optional<E> value)
{
    object.set(key, value ? JSValue(rawValue(*value)) : JSValue());
}

// The read and write that fit a property's type (used by PEMBLIT_MEMBER).
template <class T> std::optional<T> read(const JSObject& object, const JSString& key)
{
    if constexpr (std::same_as<T, JSString>)
        return string(object, key);
    else if constexpr (std::same_as<T, double>)
        return number(object, key);
    else if constexpr (std::same_as<T, bool>)
        return boolean(object, key);
    else if constexpr (std::same_as<T, std::vector<JSString>>)
        return strings(object, key);
    else if constexpr (TextEnum<T>)
        return raw<T>(object, key);
    else if constexpr (detail::IsModelList<T>::value)
        return models<typename T::value_type>(object, key);
    else
        return model<T>(object, key);
}

template <class T> void write(JSObject& object, const JSString& key, const std::optional<T>& value)
{
    if constexpr (std::same_as<T, JSString>)
        setString(object, key, value);
    else if constexpr (std::same_as<T, double>)
        setNumber(object, key, value);
    else if constexpr (std::same_as<T, bool>)
        setBool(object, key, value);
    else if constexpr (std::same_as<T, std::vector<JSString>>)
        setStrings(object, key, value);
    else if constexpr (TextEnum<T>)
        setRaw<T>(object, key, value);
    else if constexpr (detail::IsModelList<T>::value)
        setModels<typename T::value_type>(object, key, value);
    else
        setModel<T>(object, key, value);
}

} // namespace Members

// Base of every model: a value type holding exactly one `JSObject object`.
template <class Derived> class ObjectModel {
public:
    JSObject object;

    ObjectModel() = default;
    // Wraps the object without looking at it.
    explicit ObjectModel(JSObject object) : object(std::move(object)) {}

    // A model when the value is an object; none for every other kind.
    static std::optional<Derived> from(const JSValue& value)
    {
        if (const JSObject* found = value.objectValue()) return Derived(*found);
        return std::nullopt;
    }
    // Like `from`, but a value of any other kind raises ModelShapeError.
    static Derived decode(const JSValue& value)
    {
        if (const JSObject* found = value.objectValue()) return Derived(*found);
        throw ModelShapeError();
    }
    // JSON syntax errors pass through unchanged.
    static Derived decodeJSON(const JSString& text) { return decode(JSON::parse(text)); }

    JSValue value() const { return JSValue(object); }
    JSValue encode() const { return value(); }

    // The member as it is; undefined when absent.
    JSValue operator[](const JSString& key) const { return object[key]; }
    // Member assignment, undefined included.
    void set(const JSString& key, JSValue value) { object.set(key, std::move(value)); }

    // Same keys in enumeration order and equal values.
    friend bool operator==(const Derived& a, const Derived& b) { return a.object == b.object; }
};

} // namespace pemblit

// The key of a property, built once.
#define PEMBLIT_MODEL_KEY(name)                                                                              \
    ([]() -> const ::pemblit::JSString& {                                                                    \
        static const ::pemblit::JSString key(#name);                                                         \
        return key;                                                                                          \
    }())

// An optional property of type Type under the key `name`.
#define PEMBLIT_MEMBER(Type, name, setter)                                                                   \
    std::optional<Type> name() const                                                                         \
    {                                                                                                        \
        return ::pemblit::Members::read<Type>(this->object, PEMBLIT_MODEL_KEY(name));                        \
    }                                                                                                        \
    void setter(const std::optional<Type>& value)                                                            \
    {                                                                                                        \
        ::pemblit::Members::write<Type>(this->object, PEMBLIT_MODEL_KEY(name), value);                       \
    }

// The case of Enum that the string member `name` names, compared by canonical equivalence;
// none for any other text or kind.
#define PEMBLIT_CASE_MEMBER(Enum, name, reader)                                                              \
    std::optional<Enum> reader() const                                                                       \
    {                                                                                                        \
        return ::pemblit::Members::raw<Enum>(this->object, PEMBLIT_MODEL_KEY(name));                         \
    }

// A property that reads the member as it is (undefined when absent) and writes any value.
#define PEMBLIT_VALUE_MEMBER(name, setter)                                                                   \
    ::pemblit::JSValue name() const                                                                          \
    {                                                                                                        \
        return this->object[PEMBLIT_MODEL_KEY(name)];                                                        \
    }                                                                                                        \
    void setter(::pemblit::JSValue value)                                                                    \
    {                                                                                                        \
        this->object.set(PEMBLIT_MODEL_KEY(name), std::move(value));                                         \
    }
