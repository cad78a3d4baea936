/*
 * Implements a tagged value whose kind field says which payload member is live, so code here
 * checks the kind before it touches a payload. Typed accessors never convert: a kind mismatch
 * gives nullopt or a null pointer. Truthiness and string conversion follow ECMAScript instead, and
 * array text is built by a recursive helper that calls back into the string conversion for
 * elements that are not arrays.
 */
#include "PemblitCore/JS/JSValue.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace pemblit {

JSValue::JSValue(std::vector<JSValue> elements) : m_kind(Kind::Array)
{
    // Placement new starts the array's lifetime in the value's own storage; the matching
    // destructor call is in destroyStorage.
    new (&m_array) JSArray(std::move(elements));
}

void JSValue::destroyStorage() noexcept
{
    switch (m_kind) {
    case Kind::String:
        m_string.~JSString();
        break;
    case Kind::Array:
        m_array.~JSArray();
        break;
    case Kind::Object:
        m_object.~JSObject();
        break;
    default:
        break;
    }
    // With the kind reset, a second call finds no payload and destroys nothing twice.
    m_kind = Kind::Undefined;
}

std::optional<bool> JSValue::boolValue() const
{
    if (m_kind == Kind::Bool)
        return m_bool;
    return std::nullopt;
}

std::optional<double> JSValue::numberValue() const
{
    if (m_kind == Kind::Number)
        return m_number;
    return std::nullopt;
}

// The pointer refers to storage inside this value, so it dangles once the value is destroyed or
// its payload replaced.
const JSString* JSValue::stringValue() const { return m_kind == Kind::String ? &m_string : nullptr; }
const JSArray* JSValue::arrayValue() const { return m_kind == Kind::Array ? &m_array : nullptr; }
const JSObject* JSValue::objectValue() const { return m_kind == Kind::Object ? &m_object : nullptr; }
bool JSValue::isText(const char* utf8) const { return m_kind == Kind::String && m_string == JSString(utf8); }
JSArray* JSValue::mutableArray() { return m_kind == Kind::Array ? &m_array : nullptr; }
JSObject* JSValue::mutableObject() { return m_kind == Kind::Object ? &m_object : nullptr; }

bool JSValue::truthy() const
{
    switch (m_kind) {
    case Kind::Bool:
        return m_bool;
    case Kind::Number:
        // Zero of either sign and NaN are falsy.
        return !(m_number == 0 || std::isnan(m_number));
    case Kind::String:
        return !m_string.isEmpty();
    case Kind::Array:
    case Kind::Object:
        return true;
    default:
        return false;
    }
}

namespace {
void appendArrayString(const JSArray& array, std::u16string& out)
{
    bool first = true;
    for (const auto& e : array) {
        if (!first)
            out.push_back(u',');
        // Cleared before the nullish test, so an empty element still gets its comma: [null, 1]
        // gives ",1" and [1, null, [2, 3]] gives "1,,2,3".
        first = false;
        if (e.isNullish())
            continue;
        if (auto* nested = e.arrayValue())
            appendArrayString(*nested, out);
        else
            out.append(e.jsString().view());
    }
}
} // namespace

JSString JSValue::jsString() const
{
    switch (m_kind) {
    case Kind::Bool:
        return m_bool ? JSString("true") : JSString("false");
    case Kind::Number:
        return JSNumber::toString(m_number);
    case Kind::String:
        return m_string;
    case Kind::Array: {
        std::u16string out;
        appendArrayString(m_array, out);
        return JSString(out);
    }
    case Kind::Object:
        return JSString("[object Object]");
    case Kind::Null:
        return JSString("null");
    case Kind::Undefined:
        return JSString("undefined");
    }
    return {};
}

// Strings and arrays answer only to "length" here; a key such as "0" does not reach an element.
JSValue JSValue::operator[](const JSString& key) const
{
    static const JSString length("length");
    switch (m_kind) {
    case Kind::Object:
        return m_object[key];
    case Kind::String:
        if (key == length)
            return JSValue(static_cast<double>(m_string.length()));
        return {};
    case Kind::Array:
        if (key == length)
            return JSValue(static_cast<double>(m_array.size()));
        return {};
    default:
        return {};
    }
}

bool JSValue::operator==(const JSValue& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Bool:
        return m_bool == other.m_bool;
    case Kind::Number:
        // Unlike ECMAScript's ===, NaN equals NaN here; 0 and -0 are equal too.
        return m_number == other.m_number || (std::isnan(m_number) && std::isnan(other.m_number));
    case Kind::String:
        return m_string == other.m_string;
    case Kind::Array:
        return m_array == other.m_array;
    case Kind::Object:
        return m_object == other.m_object;
    default:
        // The remaining kinds carry no payload, so matching kinds are enough.
        return true;
    }
}

std::ostream& operator<<(std::ostream& os, const JSValue& v)
{
    // Undefined has no JSON form, so it is written as a bare word.
    if (v.isUndefined())
        return os << "undefined";
    return os << JSON::stringifyUTF8(v);
}

} // namespace pemblit
