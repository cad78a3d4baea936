/*
 * Builds, changes and compares lists over shared copy-on-write storage, with both edits going
 * through mutableElements.
 */
#include "PemblitCore/JS/JSArray.h"

namespace pemblit {

JSArray::JSArray(std::vector<JSValue> elements)
{
    // An empty list allocates no node, because a null box already reads as an empty vector.
    if (!elements.empty())
        m_box = detail::CowBox<Storage>(std::move(elements));
}

JSArray::JSArray(std::initializer_list<JSValue> elements) : JSArray(std::vector<JSValue>(elements)) {}

void JSArray::push_back(JSValue v) { mutableElements().push_back(std::move(v)); }

// An index at or past the size throws std::out_of_range.
void JSArray::set(size_t i, JSValue v) { mutableElements().at(i) = std::move(v); }

bool JSArray::operator==(const JSArray& other) const
{
    if (m_box.sameStorage(other.m_box))
        return true;
    const auto& a = elements();
    const auto& b = other.elements();
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

} // namespace pemblit
