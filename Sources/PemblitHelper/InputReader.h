#pragma once

// InputReader: reads a descriptor to its end in chunks of at most 64 KiB. A chunk can end
// in the middle of a line or of a UTF-8 sequence; the line endpoint puts them together.

#include <cstdint>
#include <functional>
#include <vector>

namespace pemblit {

class InputReader {
public:
    InputReader() = delete;

    using Chunk = std::function<void(std::vector<uint8_t>)>;

    static constexpr size_t chunkSize = 65536;

    // Blocks the calling thread. Each read that returns bytes hands a copy of exactly those
    // bytes to `chunk`; the end of input or an error other than EINTR stops the reading, and
    // `ended` is called once.
    static void readAll(int fd, const Chunk& chunk, const std::function<void()>& ended);
};

} // namespace pemblit
