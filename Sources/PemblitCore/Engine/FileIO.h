#pragma once

// Whole-file reads, synchronous, failing with FileError.

#include "PemblitCore/Engine/FileError.h"

#include <cstdint>
#include <vector>

namespace pemblit {

class FileIO {
public:
    FileIO() = delete;

    static std::vector<uint8_t> read(const JSString& path);
};

} // namespace pemblit
