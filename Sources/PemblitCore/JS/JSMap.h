#pragma once

// JSMap: ECMAScript Map over JSValue keys, in insertion order, keys compared by
// SameValueZero (NaN finds NaN, +0 and -0 are one key; arrays and objects are never found).
// A plain list searched linearly: the maps it serves hold a handful of entries.

#include "PemblitCore/JS/JSValue.h"

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace pemblit {

class JSMap {
public:
    using Entry = std::pair<JSValue, JSValue>;

    JSMap() = default;
    // The pairs are set one by one, in order.
    explicit JSMap(const std::vector<Entry>& pairs);
    JSMap(std::initializer_list<Entry> pairs);

    // Replaces the value of an existing key in place, else appends a new entry.
    void set(const JSValue& key, JSValue value);
    // The value, or undefined when the key is missing.
    JSValue get(const JSValue& key) const;
    bool has(const JSValue& key) const;
    // `delete`: true when an entry was removed; the others keep their order.
    bool remove(const JSValue& key);
    void clear() { m_entries.clear(); }
    size_t size() const { return m_entries.size(); }
    const std::vector<Entry>& pairs() const { return m_entries; }

private:
    std::ptrdiff_t find(const JSValue& key) const;
    std::vector<Entry> m_entries;
};

} // namespace pemblit
