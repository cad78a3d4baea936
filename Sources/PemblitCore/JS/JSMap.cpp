/*
 * Keeps key and value pairs in a vector; lookup, update and removal all start from the index that
 * find gives, or -1. Both constructors go through set, so a repeated key keeps its first place and
 * takes its last value.
 */
#include "PemblitCore/JS/JSMap.h"

namespace pemblit {

JSMap::JSMap(const std::vector<Entry>& pairs)
{
    for (const auto& [k, v] : pairs)
        set(k, v);
}

JSMap::JSMap(std::initializer_list<Entry> pairs)
{
    for (const auto& [k, v] : pairs)
        set(k, v);
}

std::ptrdiff_t JSMap::find(const JSValue& key) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first.sameValueZero(key))
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void JSMap::set(const JSValue& key, JSValue value)
{
    std::ptrdiff_t i = find(key);
    if (i >= 0)
        m_entries[static_cast<size_t>(i)].second = std::move(value);
    else
        m_entries.emplace_back(key, std::move(value));
}

JSValue JSMap::get(const JSValue& key) const
{
    std::ptrdiff_t i = find(key);
    // A stored undefined reads the same as a missing key; has tells them apart.
    return i >= 0 ? m_entries[static_cast<size_t>(i)].second : JSValue();
}

bool JSMap::has(const JSValue& key) const { return find(key) >= 0; }

bool JSMap::remove(const JSValue& key)
{
    std::ptrdiff_t i = find(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    return true;
}

} // namespace pemblit
