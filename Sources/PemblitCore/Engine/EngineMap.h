#pragma once

// EngineMap: a small insertion-ordered map keyed by JSValue, searched linearly. Keys match
// by SameValueZero; arrays and objects never match, so such a key is stored but never found.

#include "PemblitCore/JS/JSValue.h"

#include <optional>
#include <utility>
#include <vector>

namespace pemblit {

template <class V> class EngineMap {
public:
    struct Entry {
        JSValue key;
        V value;
    };

    std::optional<V> get(const JSValue& key) const
    {
        for (const Entry& entry : entries)
            if (matches(entry.key, key)) return entry.value;
        return std::nullopt;
    }
    V* find(const JSValue& key)
    {
        for (Entry& entry : entries)
            if (matches(entry.key, key)) return &entry.value;
        return nullptr;
    }
    bool has(const JSValue& key) const { return get(key).has_value(); }

    // A matching entry is replaced in place; none removes it.
    void set(const JSValue& key, std::optional<V> value)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (!matches(it->key, key)) continue;
            if (value)
                it->value = std::move(*value);
            else
                entries.erase(it);
            return;
        }
        if (value) entries.push_back(Entry{key, std::move(*value)});
    }
    void remove(const JSValue& key) { set(key, std::nullopt); }

    std::vector<V> values() const
    {
        std::vector<V> result;
        result.reserve(entries.size());
        for (const Entry& entry : entries)
            result.push_back(entry.value);
        return result;
    }
    bool empty() const { return entries.empty(); }
    size_t size() const { return entries.size(); }

    std::vector<Entry> entries;

private:
    static bool matches(const JSValue& a, const JSValue& b)
    {
        if (a.isArray() || a.isObject() || b.isArray() || b.isObject()) return false;
        return a.sameValueZero(b);
    }
};

} // namespace pemblit
