#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Pemblit {

// A closed set of the helper's names with the words shown for them.
using NameLabels = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The label `labels` gives `name`, or none for a name outside the set.
inline std::optional<std::string> labelOf(NameLabels labels, std::string_view name)
{
    for (const auto& [key, label] : labels)
        if (key == name)
            return std::string(label);
    return std::nullopt;
}

} // namespace Pemblit
