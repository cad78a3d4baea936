#pragma once

#include "PemblitCore/JS/JSValue.h"

#include <optional>

namespace Pemblit {

// Writes an optional member of a record: left out while absent, a nested record by its toJSON().
template <class T> void setPresent(pemblit::JSObject& object, const char* key, const std::optional<T>& value)
{
    if (!value)
        return;
    if constexpr (requires { value->toJSON(); })
        object.set(key, value->toJSON());
    else
        object.set(key, *value);
}

} // namespace Pemblit
