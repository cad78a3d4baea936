#pragma once

// The keys one record type reads, so a record's members are matched to them in one pass over
// the object instead of one search per key. List them in the order the record reads them.

#include "PemblitCore/JS/JSString.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Pemblit {

class RecordKeys {
public:
    static constexpr size_t maxKeys = 32;
    static constexpr int none = -1;

    // ASCII keys, at most maxKeys of them, each shorter than 64 characters.
    RecordKeys(std::initializer_list<const char*> keys);

    size_t size() const { return m_keys.size(); }
    const char* name(size_t index) const { return m_keys[index]; }
    // The index of an object's key in this list, or none.
    int indexOf(const pemblit::JSString& key) const;
    // The index of one of the listed keys; `hint` is tried first (reads come in list order).
    int indexOf(const char* key, size_t hint) const;

private:
    std::vector<const char*> m_keys;
    std::vector<uint8_t> m_lengths;
    // Indexes by key length, as [begin, end) into m_byLength.
    std::array<std::pair<uint8_t, uint8_t>, 64> m_lengthRanges{};
    std::vector<uint8_t> m_byLength;
};

} // namespace Pemblit
