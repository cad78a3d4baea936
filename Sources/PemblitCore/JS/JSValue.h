#pragma once

// JSValue: the helper's universal value with ECMAScript semantics as Node.js shows them.
// Seven cases: bool, number (double), string, array, object, undefined, null.
// Arrays and objects are values, not references: copies share storage and a write
// first makes the writer's copy its own (copy on write, thread-safe reference counts).
// The array and object types have their own headers; this one completes them.

#include "PemblitCore/JS/JSArray.h"
#include "PemblitCore/JS/JSObject.h"
#include "PemblitCore/JS/JSString.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <optional>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pemblit {

class JSValue {
public:
    enum class Kind : uint8_t { Bool, Number, String, Array, Object, Undefined, Null };

    // Structured coding bridge: a value written to, or read from, a structured document (a JSON
    // library's tree, a property list…) through these three small seams. Failures of the encoder or
    // decoder are exceptions and pass through unchanged. Defined in JSValueCoding.h.
    struct AnyKey;
    class Encoder;
    class Decoder;

    // The payload of every case is set (zero when there is none), so moves and copies, which
    // are inline, never read unset bytes on paths the compiler cannot rule out.
    JSValue() noexcept : m_kind(Kind::Undefined), m_number(0) {} // undefined
    JSValue(std::nullptr_t) noexcept : m_kind(Kind::Null), m_number(0) {}
    JSValue(bool b) noexcept : m_kind(Kind::Bool), m_number(0) { m_bool = b; }
    JSValue(double d) noexcept : m_kind(Kind::Number) { m_number = d; }
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    JSValue(I i) noexcept : m_kind(Kind::Number)
    {
        m_number = static_cast<double>(i);
    }
    JSValue(float f) noexcept : JSValue(static_cast<double>(f)) {}
    JSValue(const char* utf8) : JSValue(JSString(utf8)) {}
    JSValue(std::string_view utf8) : JSValue(JSString(utf8)) {}
    JSValue(const std::string& utf8) : JSValue(JSString(utf8)) {}
    JSValue(const JSString& s) : m_kind(Kind::String) { new (&m_string) JSString(s); }
    JSValue(JSString&& s) noexcept : m_kind(Kind::String) { new (&m_string) JSString(std::move(s)); }
    JSValue(const JSArray& a) : m_kind(Kind::Array) { new (&m_array) JSArray(a); }
    JSValue(JSArray&& a) noexcept : m_kind(Kind::Array) { new (&m_array) JSArray(std::move(a)); }
    JSValue(std::vector<JSValue> elements);
    JSValue(const JSObject& o) : m_kind(Kind::Object) { new (&m_object) JSObject(o); }
    JSValue(JSObject&& o) noexcept : m_kind(Kind::Object) { new (&m_object) JSObject(std::move(o)); }
    JSValue(const void*) = delete; // no accidental pointer-to-bool

    static JSValue undefined() { return JSValue(); }
    static JSValue null() { return JSValue(nullptr); }
    static JSValue array(std::initializer_list<JSValue> elements) { return JSValue(JSArray(elements)); }

    JSValue(const JSValue& o) noexcept : m_kind(Kind::Undefined) { copyFrom(o); }
    JSValue(JSValue&& o) noexcept : m_kind(Kind::Undefined) { moveFrom(std::move(o)); }
    JSValue& operator=(const JSValue& o);
    JSValue& operator=(JSValue&& o) noexcept;
    ~JSValue() { destroy(); }

    Kind kind() const noexcept { return m_kind; }
    bool isBool() const noexcept { return m_kind == Kind::Bool; }
    bool isNumber() const noexcept { return m_kind == Kind::Number; }
    bool isString() const noexcept { return m_kind == Kind::String; }
    bool isArray() const noexcept { return m_kind == Kind::Array; }
    bool isObject() const noexcept { return m_kind == Kind::Object; }
    bool isUndefined() const noexcept { return m_kind == Kind::Undefined; }
    bool isNull() const noexcept { return m_kind == Kind::Null; }
    bool isNullish() const noexcept { return m_kind == Kind::Undefined || m_kind == Kind::Null; }
    // A string equal to the given text (=== with a string literal).
    bool isText(const char* utf8) const;

    // Payload accessors: the payload when the value is of that case, otherwise absent. Never convert.
    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;
    // The pointers point into this value: taken from a temporary (`v["k"].stringValue()`),
    // they dangle after the full expression.
    const JSString* stringValue() const;
    const JSArray* arrayValue() const;
    const JSObject* objectValue() const;
    // Mutable access to the payload of an array or object (nullptr for other cases).
    JSArray* mutableArray();
    JSObject* mutableObject();

    // ECMAScript ToBoolean and ToString.
    bool truthy() const;
    JSString jsString() const;

    // Plain property read that never fails: own member of an object, "length" of a
    // string or array, otherwise undefined.
    JSValue operator[](const JSString& key) const;
    JSValue operator[](const char* key) const { return (*this)[JSString(key)]; }

    // Structural equality (content comparison; +0 == -0, NaN == NaN, key order matters).
    bool operator==(const JSValue& other) const;

    // ECMAScript operators (JSOperators.cpp).
    static double stringToNumber(const JSString& text);
    double toNumber() const;
    // Throws JSError "Cannot read properties of null (reading 'id')" on null or undefined.
    JSValue property(const JSString& key) const;
    JSValue optionalProperty(const JSString& key) const;
    // The fallback is a computation run only when needed, or a plain value.
    template <class F> JSValue orDefault(F&& fallback) const
    {
        if (!isNullish())
            return *this;
        if constexpr (std::is_invocable_v<F>)
            return JSValue(std::forward<F>(fallback)());
        else
            return JSValue(std::forward<F>(fallback));
    }
    bool strictEquals(const JSValue& other) const;
    bool sameValueZero(const JSValue& other) const;
    // The object that rest destructuring copies from; throws for null and undefined.
    JSObject toObjectForRest() const;

    // Writes the value: undefined members are skipped, undefined elements become nil, lone
    // surrogates in strings and keys become U+FFFD.
    void encode(Encoder& encoder) const;
    // Reads a value: a keyed container gives an object, an unkeyed one an array, else nil, a
    // Boolean, a double or a text, tried in that order. Never gives undefined.
    static JSValue decode(Decoder& decoder);

private:
    // Values are copied, moved and dropped more than anything else: scalars stay inline here,
    // only the release of an array or object's storage is a call.
    bool holdsStorage() const noexcept
    {
        return m_kind == Kind::String || m_kind == Kind::Array || m_kind == Kind::Object;
    }
    void destroy() noexcept
    {
        if (holdsStorage())
            destroyStorage();
        m_kind = Kind::Undefined;
    }
    void destroyStorage() noexcept;
    void copyFrom(const JSValue& o) noexcept;
    void moveFrom(JSValue&& o) noexcept;
    // The payload of `o`, copied or, from an rvalue, moved.
    template <class Other> void takePayload(Other&& o) noexcept;
    // Makes the member `into` from `from`; a moved-from member holds no storage afterwards, so it
    // is ended here and needs no destructor later.
    template <class T, class Source> static void constructFrom(T& into, Source&& from) noexcept
    {
        new (&into) T(std::forward<Source>(from));
        if constexpr (std::is_rvalue_reference_v<Source&&>)
            from.~T();
    }

    Kind m_kind;
    union {
        bool m_bool;
        double m_number;
        JSString m_string;
        JSArray m_array;
        JSObject m_object;
    };
    friend class JSObject;
};

struct JSObjectEntry {
    JSString key;
    JSValue value;
};

// Storage of a JSObject: entries in insertion order, plus a hash index once the object grows.
struct JSObjectStorage {
    std::vector<JSObjectEntry> entries;
    std::vector<uint32_t> index; // open addressing, entry position + 1; empty while small
    uint32_t indexKeys = 0;      // how many keys are array indices

    int64_t find(const JSString& key) const;
    void rebuildIndex();
    void insertIndex(uint32_t position);
};

// Inline bodies that need complete types.
template <class Other> inline void JSValue::takePayload(Other&& o) noexcept
{
    switch (o.m_kind) {
    case Kind::Bool:
        m_number = 0;
        m_bool = o.m_bool;
        break;
    case Kind::Number:
        m_number = o.m_number;
        break;
    case Kind::String:
        constructFrom(m_string, std::forward<Other>(o).m_string);
        break;
    case Kind::Array:
        constructFrom(m_array, std::forward<Other>(o).m_array);
        break;
    case Kind::Object:
        constructFrom(m_object, std::forward<Other>(o).m_object);
        break;
    default:
        m_number = 0;
        break;
    }
    m_kind = o.m_kind;
}

inline void JSValue::copyFrom(const JSValue& o) noexcept
{
    takePayload(o);
}

inline void JSValue::moveFrom(JSValue&& o) noexcept
{
    takePayload(std::move(o));
    o.m_kind = Kind::Undefined;
}

inline JSValue& JSValue::operator=(const JSValue& o)
{
    if (this != &o) {
        // o may live inside this value's own array or object: copy it before letting go.
        JSValue copy(o);
        destroy();
        moveFrom(std::move(copy));
    }
    return *this;
}

inline JSValue& JSValue::operator=(JSValue&& o) noexcept
{
    if (this != &o) {
        if (!holdsStorage()) {
            moveFrom(std::move(o));
            return *this;
        }
        // o may live inside this value's own array or object: take it out before letting go.
        JSValue taken(std::move(o));
        destroyStorage();
        moveFrom(std::move(taken));
    }
    return *this;
}

inline const JSArray::Storage& JSArray::elements() const { return m_box.get(); }
inline JSArray::Storage& JSArray::mutableElements() { return m_box.mut(); }
inline size_t JSArray::size() const { return elements().size(); }
inline bool JSArray::empty() const { return elements().empty(); }
inline const JSValue& JSArray::operator[](size_t i) const { return elements()[i]; }
inline JSArray::Storage::const_iterator JSArray::begin() const { return elements().begin(); }
inline JSArray::Storage::const_iterator JSArray::end() const { return elements().end(); }

inline const JSObjectStorage& JSObject::storage() const { return m_box.get(); }
inline JSObjectStorage& JSObject::mutableStorage() { return m_box.mut(); }
inline JSValue JSObject::get(const JSString& key) const { return (*this)[key]; }
inline JSValue JSObject::operator[](const char* key) const { return (*this)[JSString(key)]; }
inline size_t JSObject::count() const { return storage().entries.size(); }
inline bool JSObject::isEmpty() const { return storage().entries.empty(); }
inline const std::vector<JSObjectEntry>& JSObject::insertionOrder() const { return storage().entries; }
inline bool JSObject::hasIndexKeys() const { return storage().indexKeys != 0; }
template <class F> void JSObject::assignIfNullish(const JSString& key, F&& compute)
{
    const JSValue* current = find(key);
    if (current && !current->isNullish())
        return;
    if constexpr (std::is_invocable_v<F>)
        set(key, JSValue(std::forward<F>(compute)()));
    else
        set(key, JSValue(std::forward<F>(compute)));
}

std::ostream& operator<<(std::ostream&, const JSValue&);

} // namespace pemblit
