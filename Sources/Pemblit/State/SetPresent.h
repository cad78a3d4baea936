#pragma once

#include "PemblitCore/JS/JSValue.h"

#include <optional>
#include <ranges>
#include <string_view>
#include <type_traits>

namespace Pemblit {

// A member of a record as JSON: a nested record by its toJSON(), a map key by key, a list item by
// item, anything else (text, number, flag) as it is.
template <class T> pemblit::JSValue jsonOf(const T& value)
{
    if constexpr (requires { value.toJSON(); }) {
        return value.toJSON();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return pemblit::JSValue(std::string_view(value));
    } else if constexpr (requires { typename T::mapped_type; }) {
        pemblit::JSObject object;
        for (const auto& [key, item] : value)
            object.set(key, jsonOf(item));
        return object;
    } else if constexpr (std::ranges::range<T>) {
        pemblit::JSArray list;
        for (const auto& item : value)
            list.push_back(jsonOf(item));
        return list;
    } else {
        return pemblit::JSValue(value);
    }
}

// Writes an optional member of a record: left out while absent.
template <class T> void setPresent(pemblit::JSObject& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object.set(key, jsonOf(*value));
}

} // namespace Pemblit
