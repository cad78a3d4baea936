#pragma once

// One edit of an interpreted request; prompt assembly turns it into an EditTask.

#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <vector>

namespace pemblit {

struct EditOperation {
    JSString title;
    JSString instruction;
    // Positions in the request's list of contexts.
    std::vector<int64_t> contextIndexes;

    bool operator==(const EditOperation&) const = default;
};

} // namespace pemblit
