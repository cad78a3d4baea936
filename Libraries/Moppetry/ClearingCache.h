#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace Moppetry {

// A process-wide cache of derived drawing data that is emptied whole, rather than entry by entry,
// when it holds more than `limit` entries and a new entry is about to go in. Values are handed out
// by value (shared_ptr or small records), so emptying never invalidates what a caller still holds.
// Safe from several drawing threads: the lock covers the lookup and the insertion, never `make`,
// so two threads missing the same key may both make it and the later one's value is kept.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class ClearingCache {
public:
    explicit ClearingCache(std::size_t limit) : m_limit(limit) {}

    template <typename Make>
    Value get(const Key& key, Make&& make) {
        if (std::optional<Value> found = find(key)) return *std::move(found);
        Value value = make();
        insert(key, value);
        return value;
    }

    void insert(const Key& key, const Value& value) {
        std::lock_guard guard(m_lock);
        if (m_entries.size() > m_limit) m_entries.clear();
        m_entries.insert_or_assign(key, value);
    }

    std::optional<Value> find(const Key& key) const {
        std::lock_guard guard(m_lock);
        auto found = m_entries.find(key);
        if (found == m_entries.end()) return std::nullopt;
        return found->second;
    }

    std::size_t size() const {
        std::lock_guard guard(m_lock);
        return m_entries.size();
    }
    void clear() {
        std::lock_guard guard(m_lock);
        m_entries.clear();
    }

private:
    std::size_t m_limit;
    mutable std::mutex m_lock;
    std::unordered_map<Key, Value, Hash> m_entries;
};

} // namespace Moppetry
