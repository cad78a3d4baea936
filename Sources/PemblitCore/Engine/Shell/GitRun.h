#pragma once

// One observed git run of the source locator. May be called from any thread.

#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pemblit {

class GitRun {
public:
    virtual ~GitRun() = default;

    // SIGTERM was sent.
    virtual void killed() = 0;
    // The process could not be created.
    virtual void failed() = 0;
    virtual void closed(const std::vector<uint8_t>& output, std::optional<int32_t> code,
                        std::optional<JSString> signal) = 0;
};

} // namespace pemblit
