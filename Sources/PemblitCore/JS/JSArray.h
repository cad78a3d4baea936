#pragma once

// JSArray: an ordered list of values without holes, with value semantics. Its inline bodies
// need the complete JSValue, so this header ends by including JSValue.h: either header gives
// both types.

#include "PemblitCore/JS/CowBox.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace pemblit {

class JSValue;

// An ordered list of values without holes (value semantics, copy on write).
class JSArray {
public:
    using Storage = std::vector<JSValue>;
    JSArray() = default;
    JSArray(std::vector<JSValue> elements);
    JSArray(std::initializer_list<JSValue> elements);

    size_t size() const;
    bool empty() const;
    const JSValue& operator[](size_t i) const;
    const Storage& elements() const;
    Storage& mutableElements();
    Storage::const_iterator begin() const;
    Storage::const_iterator end() const;
    void push_back(JSValue v);
    void set(size_t i, JSValue v);

    bool operator==(const JSArray& other) const;

private:
    detail::CowBox<Storage> m_box;
};

} // namespace pemblit

#include "PemblitCore/JS/JSValue.h"
