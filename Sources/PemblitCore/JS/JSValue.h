#pragma once

// JSValue: the helper's universal value with ECMAScript semantics as Node.js shows them.
// Seven cases: bool, number (double), string, array, object, undefined, null.
// Arrays and objects are values, not references: copies share storage and a write
// first makes the writer's copy its own (copy on write, thread-safe reference counts).
//
// JSObject keeps ECMAScript key order: array-index keys ("0" … "4294967294", no leading
// zero) first in ascending numeric order, then the other keys in insertion order.

#include "PemblitCore/JS/JSString.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pemblit {

class JSValue;
class JSObject;

namespace detail {

// Intrusive copy-on-write box shared by JSArray and JSObject.
template <class T> class CowBox {
public:
    CowBox() = default;
    explicit CowBox(T&& value) : m_node(new Node{std::move(value)}) {}
    CowBox(const CowBox& o) noexcept : m_node(o.m_node) { retain(); }
    CowBox(CowBox&& o) noexcept : m_node(o.m_node) { o.m_node = nullptr; }
    CowBox& operator=(const CowBox& o) noexcept
    {
        if (m_node != o.m_node) {
            o.retain();
            release();
            m_node = o.m_node;
        }
        return *this;
    }
    CowBox& operator=(CowBox&& o) noexcept
    {
        if (this != &o) {
            release();
            m_node = o.m_node;
            o.m_node = nullptr;
        }
        return *this;
    }
    ~CowBox() { release(); }

    // Null box reads as an empty T.
    const T& get() const
    {
        static const T empty{};
        return m_node ? m_node->value : empty;
    }
    T& mut()
    {
        if (!m_node) {
            m_node = new Node{T{}};
        } else if (m_node->refs.load(std::memory_order_acquire) != 1) {
            Node* copy = new Node{T(m_node->value)};
            release();
            m_node = copy;
        }
        return m_node->value;
    }
    bool sameStorage(const CowBox& o) const { return m_node == o.m_node; }

private:
    struct Node {
        T value;
        std::atomic<uint32_t> refs{1};
    };
    void retain() const noexcept
    {
        if (m_node)
            m_node->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (!m_node)
            return;
        // A count of one means no other holder exists, so no other thread can be touching it.
        if (m_node->refs.load(std::memory_order_acquire) == 1 ||
            m_node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_node;
        m_node = nullptr;
    }
    Node* m_node = nullptr;
};

} // namespace detail

// An ordered list of values without holes (value semantics, copy on write).
class JSArray {
public:
    using Storage = std::vector<JSValue>;
    JSArray() = default;
    JSArray(std::vector<JSValue> elements);
    JSArray(std::initializer_list<JSValue> elements);

    size_t size() const;
    bool empty() const;
    const JSValue& operator[](size_t i) const;
    const Storage& elements() const;
    Storage& mutableElements();
    Storage::const_iterator begin() const;
    Storage::const_iterator end() const;
    void push_back(JSValue v);
    void set(size_t i, JSValue v);

    bool operator==(const JSArray& other) const;

private:
    detail::CowBox<Storage> m_box;
};

// True when the key is an ECMAScript array index: 1 to 10 ASCII digits, no leading zero
// unless exactly "0", value at most 4294967294. `index` receives the value.
bool isArrayIndex(const JSString& key, uint32_t* index = nullptr);

struct JSObjectEntry;
struct JSObjectStorage;

class JSObject {
public:

    JSObject() = default;
    // Pairs in order; a repeated key keeps its first position and takes the later value.
    JSObject(std::initializer_list<std::pair<JSString, JSValue>> pairs);
    explicit JSObject(std::vector<std::pair<JSString, JSValue>> pairs);
    // The same rule for entries handed over whole (the reader's path): the vector becomes the
    // object's storage unless a key repeats.
    static JSObject fromEntries(std::vector<JSObjectEntry>&& entries);

    // Read: the stored value, or undefined when absent.
    JSValue operator[](const JSString& key) const;
    JSValue operator[](const char* key) const;
    JSValue get(const JSString& key) const;
    const JSValue* find(const JSString& key) const;
    JSValue* findMutable(const JSString& key);
    // Write: a new key is appended; an existing key keeps its position. Undefined is stored.
    void set(const JSString& key, JSValue value);
    bool has(const JSString& key) const { return find(key) != nullptr; }
    size_t count() const;
    bool isEmpty() const;

    // Keys and entries in ECMAScript order.
    std::vector<JSString> keys() const;
    std::vector<std::pair<JSString, JSValue>> entries() const;
    // Visits entries in ECMAScript order without copying.
    void forEach(const std::function<void(const JSString&, const JSValue&)>& visit) const;
    // Entries in insertion order (the raw `order`).
    const std::vector<JSObjectEntry>& insertionOrder() const;
    bool hasIndexKeys() const;

    // `delete`: removes the key when present; the others keep their relative order.
    void remove(const JSString& key);
    // Object spread {...self, ...other}.
    JSObject merging(const JSObject& other) const;
    // A copy without the given keys, in this object's key order.
    JSObject without(const std::set<JSString>& keys) const;
    JSObject without(std::initializer_list<JSString> keys) const;
    // ECMAScript `o[key] ??= value()`; the computation runs only when needed (a plain value serves too).
    template <class F> void assignIfNullish(const JSString& key, F&& compute);

    bool operator==(const JSObject& other) const;

private:
    const JSObjectStorage& storage() const;
    JSObjectStorage& mutableStorage();
    detail::CowBox<JSObjectStorage> m_box;
    friend class JSValue;
};

class JSValue {
public:
    enum class Kind : uint8_t { Bool, Number, String, Array, Object, Undefined, Null };

    // Structured coding bridge: a value written to, or read from, a structured document (a JSON
    // library's tree, a property list…) through these three small seams. Failures of the encoder or
    // decoder are exceptions and pass through unchanged.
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

// Coding key of the bridge: always text; an integer is held as its decimal text.
struct JSValue::AnyKey {
    explicit AnyKey(std::string text) : stringValue(std::move(text)) {}
    explicit AnyKey(int64_t integer) : stringValue(std::to_string(integer)) {}
    std::optional<int64_t> intValue() const { return std::nullopt; }
    std::string stringValue;
};

// Receives one value: a single value, or a container opened, filled and closed.
class JSValue::Encoder {
public:
    virtual ~Encoder() = default;
    virtual void encodeNil() = 0;
    virtual void encodeBool(bool value) = 0;
    virtual void encodeDouble(double value) = 0;
    virtual void encodeString(const std::string& utf8) = 0;
    // Unkeyed container: the elements follow, each as one value.
    virtual void beginUnkeyed() = 0;
    virtual void endUnkeyed() = 0;
    // Keyed container: each member is a key followed by one value.
    virtual void beginKeyed() = 0;
    virtual void encodeKey(const AnyKey& key) = 0;
    virtual void endKeyed() = 0;
};

// One node of a structured document.
class JSValue::Decoder {
public:
    virtual ~Decoder() = default;
    // The keys in the decoder's order when the node is a keyed container, else none.
    virtual std::optional<std::vector<AnyKey>> keyedContainer() = 0;
    virtual std::unique_ptr<Decoder> member(const AnyKey& key) = 0;
    // Whether the node is an unkeyed container; its elements are then read until the end.
    virtual bool unkeyedContainer() = 0;
    virtual bool isAtEnd() = 0;
    virtual std::unique_ptr<Decoder> nextElement() = 0;
    // Single values: each gives none (or false) when the node holds another kind.
    virtual bool decodeNil() = 0;
    virtual std::optional<bool> decodeBool() = 0;
    virtual std::optional<double> decodeDouble() = 0;
    // Throws the decoder's failure when the node is not text either.
    virtual std::string decodeString() = 0;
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
inline void JSValue::copyFrom(const JSValue& o) noexcept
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
        new (&m_string) JSString(o.m_string);
        break;
    case Kind::Array:
        new (&m_array) JSArray(o.m_array);
        break;
    case Kind::Object:
        new (&m_object) JSObject(o.m_object);
        break;
    default:
        m_number = 0;
        break;
    }
    m_kind = o.m_kind;
}

inline void JSValue::moveFrom(JSValue&& o) noexcept
{
    // The moved-from payload holds no storage afterwards, so it needs no destructor.
    switch (o.m_kind) {
    case Kind::Bool:
        m_number = 0;
        m_bool = o.m_bool;
        break;
    case Kind::Number:
        m_number = o.m_number;
        break;
    case Kind::String:
        new (&m_string) JSString(std::move(o.m_string));
        o.m_string.~JSString();
        break;
    case Kind::Array:
        new (&m_array) JSArray(std::move(o.m_array));
        o.m_array.~JSArray();
        break;
    case Kind::Object:
        new (&m_object) JSObject(std::move(o.m_object));
        o.m_object.~JSObject();
        break;
    default:
        m_number = 0;
        break;
    }
    m_kind = o.m_kind;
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
