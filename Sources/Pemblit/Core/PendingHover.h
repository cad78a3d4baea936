#pragma once

#include <string>

namespace Pemblit {

// The pending card under the pointer; the same task on the pet and in the workspace are two cards.
struct PendingHover {
    std::string id;
    bool onPet = false;
    bool operator==(const PendingHover&) const = default;
};

} // namespace Pemblit
