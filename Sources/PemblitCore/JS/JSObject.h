#pragma once

// JSObject: string-keyed members with value semantics. Keys keep ECMAScript order:
// array-index keys ("0" … "4294967294", no leading zero) first in ascending numeric order,
// then the other keys in insertion order. Its storage and inline bodies need the complete
// JSValue, so this header ends by including JSValue.h: either header gives both types.

#include "PemblitCore/JS/CowBox.h"
#include "PemblitCore/JS/JSString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

namespace pemblit {

class JSValue;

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

} // namespace pemblit

#include "PemblitCore/JS/JSValue.h"
