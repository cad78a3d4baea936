/*
 * Matches object keys to positions in a fixed key list. The constructor sorts the positions into
 * buckets by key length, so a key from an object is compared just with listed keys of its own
 * length. Lookups by a listed name try the hinted position first and then scan.
 */
#include "Pemblit/State/RecordKeys.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Pemblit {

// Stores the pointers, not the characters, so the key strings must outlive this object.
RecordKeys::RecordKeys(std::initializer_list<const char*> keys) : m_keys(keys)
{
    if (m_keys.size() > maxKeys)
        throw std::logic_error("too many record keys");
    for (const char* k : m_keys) {
        size_t n = std::strlen(k);
        if (n >= m_lengthRanges.size())
            throw std::logic_error("record key too long");
        m_lengths.push_back(uint8_t(n));
    }
    // For keys "id", "cwd", "to", m_byLength becomes 0, 2, 1; length 2 gets the range [0, 2) and
    // length 3 gets [2, 3).
    for (size_t n = 0; n < m_lengthRanges.size(); ++n) {
        m_lengthRanges[n].first = uint8_t(m_byLength.size());
        for (size_t i = 0; i < m_keys.size(); ++i)
            if (m_lengths[i] == n)
                m_byLength.push_back(uint8_t(i));
        m_lengthRanges[n].second = uint8_t(m_byLength.size());
    }
}

int RecordKeys::indexOf(const pemblit::JSString& key) const
{
    size_t n = key.length();
    if (n >= m_lengthRanges.size())
        return none;
    const char16_t* units = key.data();
    auto [begin, end] = m_lengthRanges[n];
    for (size_t b = begin; b < end; ++b) {
        const char* k = m_keys[m_byLength[b]];
        size_t i = 0;
        while (i < n && units[i] == char16_t(static_cast<unsigned char>(k[i])))
            ++i;
        if (i == n)
            return m_byLength[b];
    }
    return none;
}

int RecordKeys::indexOf(const char* key, size_t hint) const
{
    // Equal pointers settle the match without reading the characters.
    if (hint < m_keys.size() && (m_keys[hint] == key || std::strcmp(m_keys[hint], key) == 0))
        return int(hint);
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (std::strcmp(m_keys[i], key) == 0)
            return int(i);
    return none;
}

} // namespace Pemblit
