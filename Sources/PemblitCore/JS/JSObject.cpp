/*
 * Implements an object with string keys that remembers insertion order. Its storage is a list of
 * entries, a count of keys that are array indexes and, above eight entries, a hash index from key
 * to list position. Changes go through mutableStorage() and must keep all three in step, because
 * lookup trusts the hash index and enumeration trusts the count. Enumeration gives array indexes
 * in numeric order first, then the other keys as inserted.
 */
#include "PemblitCore/JS/JSObject.h"

#include <algorithm>

namespace pemblit {

// MARK: Keys

bool isArrayIndex(const JSString& key, uint32_t* index)
{
    size_t n = key.length();
    // The largest array index, 4294967294, has ten digits, so longer text cannot qualify.
    if (n == 0 || n > 10)
        return false;
    const char16_t* u = key.data();
    // Only the canonical spelling counts: "0" is an index, "01" is an ordinary key.
    if (u[0] == u'0' && n > 1)
        return false;
    // Ten digits fit easily in 64 bits, so the sum cannot wrap before the limit is checked.
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (u[i] < u'0' || u[i] > u'9')
            return false;
        value = value * 10 + (u[i] - u'0');
    }
    if (value >= 4294967295ull)
        return false;
    // Written only on success; callers that just want the yes or no pass no pointer.
    if (index)
        *index = static_cast<uint32_t>(value);
    return true;
}

// MARK: JSObjectStorage

namespace {
// Up to this many entries are searched one by one, and the hash index stays empty.
constexpr size_t indexThreshold = 8;

bool sameKey(const JSString& a, const JSString& b) { return a == b; }
} // namespace

// Gives the position in `entries`, or -1. An empty index means a linear scan.
int64_t JSObjectStorage::find(const JSString& key) const
{
    if (index.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (sameKey(entries[i].key, key))
                return static_cast<int64_t>(i);
        }
        return -1;
    }
    // The table size is a power of two, so the mask replaces a modulo.
    size_t mask = index.size() - 1;
    size_t slot = key.hash() & mask;
    for (;;) {
        uint32_t v = index[slot];
        // Slots hold position + 1, which leaves 0 to mean free. The table is kept at least twice
        // as large as the entry list, so a probe for a missing key does reach a free slot.
        if (v == 0)
            return -1;
        if (sameKey(entries[v - 1].key, key))
            return v - 1;
        slot = (slot + 1) & mask;
    }
}

// Expects the entry to be in the list already and its key not yet indexed; it does not look for
// duplicates.
void JSObjectStorage::insertIndex(uint32_t position)
{
    size_t mask = index.size() - 1;
    size_t slot = entries[position].key.hash() & mask;
    while (index[slot] != 0)
        slot = (slot + 1) & mask;
    index[slot] = position + 1;
}

void JSObjectStorage::rebuildIndex()
{
    if (entries.size() <= indexThreshold) {
        index.clear();
        return;
    }
    size_t size = 16;
    // Nine entries need 18 slots, so 16 is doubled to 32.
    while (size < entries.size() * 2)
        size <<= 1;
    index.assign(size, 0);
    for (uint32_t i = 0; i < entries.size(); ++i)
        insertIndex(i);
}

// MARK: JSObject

JSObject::JSObject(std::initializer_list<std::pair<JSString, JSValue>> pairs)
{
    if (pairs.size() != 0)
        mutableStorage().entries.reserve(pairs.size());
    // When a key repeats, the later value replaces the earlier one but keeps the first one's
    // place.
    for (const auto& [k, v] : pairs)
        set(k, v);
}

JSObject::JSObject(std::vector<std::pair<JSString, JSValue>> pairs)
{
    if (!pairs.empty())
        mutableStorage().entries.reserve(pairs.size());
    for (auto& [k, v] : pairs)
        set(k, std::move(v));
}

// Adopts a whole entry list at once, without a lookup and insert per entry, as long as no key
// repeats. With a repeat it falls back to set().
JSObject JSObject::fromEntries(std::vector<JSObjectEntry>&& entries)
{
    JSObject object;
    if (entries.empty())
        return object;
    JSObjectStorage s;
    for (const auto& e : entries) {
        if (isArrayIndex(e.key))
            ++s.indexKeys;
    }
    s.entries = std::move(entries);
    bool repeated = false;
    size_t n = s.entries.size();
    if (n <= indexThreshold) {
        // At most eight entries, so comparing each pair is cheap and no index is wanted.
        for (size_t i = 1; i < n && !repeated; ++i) {
            for (size_t k = 0; k < i; ++k) {
                if (sameKey(s.entries[i].key, s.entries[k].key)) {
                    repeated = true;
                    break;
                }
            }
        }
    } else {
        // The index that set() would have built, checked for a repeated key on the way.
        size_t size = 16;
        while (size < n * 2)
            size <<= 1;
        s.index.assign(size, 0);
        size_t mask = size - 1;
        for (uint32_t i = 0; i < n && !repeated; ++i) {
            size_t slot = s.entries[i].key.hash() & mask;
            while (s.index[slot] != 0) {
                if (sameKey(s.entries[s.index[slot] - 1].key, s.entries[i].key)) {
                    repeated = true;
                    break;
                }
                slot = (slot + 1) & mask;
            }
            // After a repeat this overwrites the earlier entry's slot, which does not matter
            // because the index is then dropped.
            s.index[slot] = i + 1;
        }
    }
    if (!repeated) {
        object.m_box = detail::CowBox<JSObjectStorage>(std::move(s));
        return object;
    }
    object.mutableStorage().entries.reserve(n);
    // Replaying through set() merges the repeats: a:1, b:2, a:3 becomes a:3, b:2.
    for (auto& e : s.entries)
        object.set(e.key, std::move(e.value));
    return object;
}

JSValue JSObject::operator[](const JSString& key) const
{
    const JSValue* v = find(key);
    return v ? *v : JSValue();
}

// The pointer leads into the entry list, so it must not be kept across a change to the object.
const JSValue* JSObject::find(const JSString& key) const
{
    int64_t i = storage().find(key);
    return i < 0 ? nullptr : &storage().entries[static_cast<size_t>(i)].value;
}

JSValue* JSObject::findMutable(const JSString& key)
{
    // A miss returns before mutableStorage() is requested. After a hit the key is looked up again
    // in the storage that will be written.
    if (storage().find(key) < 0)
        return nullptr;
    auto& s = mutableStorage();
    return &s.entries[static_cast<size_t>(s.find(key))].value;
}

void JSObject::set(const JSString& key, JSValue value)
{
    auto& s = mutableStorage();
    int64_t i = s.find(key);
    if (i >= 0) {
        // Replacing a value moves no entry, so the index and the count stay right.
        s.entries[static_cast<size_t>(i)].value = std::move(value);
        return;
    }
    s.entries.push_back({key, std::move(value)});
    if (isArrayIndex(key))
        ++s.indexKeys;
    if (s.entries.size() > indexThreshold) {
        // The ninth entry finds an empty index and builds 32 slots; entries 10 to 16 are just
        // added, and the 17th needs 34 and rebuilds with 64.
        if (s.index.size() < s.entries.size() * 2)
            s.rebuildIndex();
        else
            s.insertIndex(static_cast<uint32_t>(s.entries.size() - 1));
    }
}

namespace {
// Positions of the entries in ECMAScript order.
std::vector<uint32_t> orderedPositions(const JSObjectStorage& s)
{
    std::vector<std::pair<uint32_t, uint32_t>> indexed; // (numeric value, position)
    std::vector<uint32_t> rest;
    indexed.reserve(s.indexKeys);
    // Relies on indexKeys matching the list; a count that is too high would make this subtraction
    // wrap.
    rest.reserve(s.entries.size() - s.indexKeys);
    for (uint32_t i = 0; i < s.entries.size(); ++i) {
        uint32_t value;
        if (isArrayIndex(s.entries[i].key, &value))
            indexed.push_back({value, i});
        else
            rest.push_back(i);
    }
    std::sort(indexed.begin(), indexed.end());
    std::vector<uint32_t> out;
    out.reserve(s.entries.size());
    for (auto& p : indexed)
        out.push_back(p.second);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}
} // namespace

std::vector<JSString> JSObject::keys() const
{
    const auto& s = storage();
    std::vector<JSString> out;
    out.reserve(s.entries.size());
    if (s.indexKeys == 0) {
        for (const auto& e : s.entries)
            out.push_back(e.key);
        return out;
    }
    for (uint32_t p : orderedPositions(s))
        out.push_back(s.entries[p].key);
    return out;
}

std::vector<std::pair<JSString, JSValue>> JSObject::entries() const
{
    std::vector<std::pair<JSString, JSValue>> out;
    out.reserve(count());
    forEach([&](const JSString& k, const JSValue& v) { out.emplace_back(k, v); });
    return out;
}

// The visitor must not change this object, since the loops hold references into its entries.
void JSObject::forEach(const std::function<void(const JSString&, const JSValue&)>& visit) const
{
    const auto& s = storage();
    if (s.indexKeys == 0) {
        for (const auto& e : s.entries)
            visit(e.key, e.value);
        return;
    }
    for (uint32_t p : orderedPositions(s))
        visit(s.entries[p].key, s.entries[p].value);
}

void JSObject::remove(const JSString& key)
{
    if (storage().find(key) < 0)
        return;
    // Classified first: key may name the very entry that is erased.
    bool wasIndex = isArrayIndex(key);
    auto& s = mutableStorage();
    int64_t i = s.find(key);
    s.entries.erase(s.entries.begin() + i);
    if (wasIndex)
        --s.indexKeys;
    // Erasing shifts every later entry down by one, so the stored positions are stale. The rebuild
    // also drops the index once eight entries remain.
    s.rebuildIndex();
}

// Values from `other` win. Shared keys keep their place here, and new ones are appended in the
// order `other` enumerates them.
JSObject JSObject::merging(const JSObject& other) const
{
    JSObject copy = *this;
    other.forEach([&](const JSString& k, const JSValue& v) { copy.set(k, v); });
    return copy;
}

JSObject JSObject::without(const std::set<JSString>& keys) const
{
    // Built afresh from the enumeration, so index keys end up stored in numeric order.
    JSObject out;
    forEach([&](const JSString& k, const JSValue& v) {
        if (!keys.count(k))
            out.set(k, v);
    });
    return out;
}

JSObject JSObject::without(std::initializer_list<JSString> keys) const
{
    return without(std::set<JSString>(keys));
}

bool JSObject::operator==(const JSObject& other) const
{
    if (m_box.sameStorage(other.m_box))
        return true;
    if (count() != other.count())
        return false;
    // Order counts, as enumerated: {a, b} differs from {b, a}, but {2, 1} equals {1, 2} because
    // index keys are sorted.
    auto a = keys();
    auto b = other.keys();
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
        // Both lookups succeed, since the keys were just taken from these two objects.
        if (!(*find(a[i]) == *other.find(b[i])))
            return false;
    }
    return true;
}

} // namespace pemblit
