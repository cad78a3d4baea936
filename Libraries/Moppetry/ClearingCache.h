#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>

namespace Moppetry {

// A process-wide cache of derived drawing data that is emptied whole, rather than entry by entry,
// when it holds more than `limit` entries and a new entry is about to go in. Values are handed out
// by value (shared_ptr or small records), so emptying never invalidates what a caller still holds.
// Not locked: the owners use it from the drawing thread only, or under their own lock.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class ClearingCache {
public:
    explicit ClearingCache(std::size_t limit) : m_limit(limit) {}

    template <typename Make>
    Value get(const Key& key, Make&& make) {
        auto found = m_entries.find(key);
        if (found != m_entries.end()) return found->second;
        Value value = make();
        insert(key, value);
        return value;
    }

    void insert(const Key& key, const Value& value) {
        if (m_entries.size() > m_limit) m_entries.clear();
        m_entries.insert_or_assign(key, value);
    }

    const Value* find(const Key& key) const {
        auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second;
    }

    std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    std::size_t m_limit;
    std::unordered_map<Key, Value, Hash> m_entries;
};

} // namespace Moppetry
