#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Moppetry {

// The case of `cases` whose raw value (the enumeration's `rawValue`) is exactly `text`, case-sensitive;
// anything else gives none.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> caseFromRawValue(const std::array<Enum, N>& cases, std::string_view text) {
    for (Enum c : cases) {
        if (rawValue(c) == text) return c;
    }
    return std::nullopt;
}

} // namespace Moppetry
