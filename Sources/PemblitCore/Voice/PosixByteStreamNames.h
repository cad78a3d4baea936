#pragma once

// The Node.js names of the errno values a stream reports by name.

#include <optional>
#include <string>

namespace pemblit {

struct PosixByteStreamNames {
    PosixByteStreamNames() = delete;

    static std::optional<std::string> name(int error);
};

} // namespace pemblit
