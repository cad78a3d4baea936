#pragma once

// Unmasked WebSocket frames as a server sends them, for the reader's and the client's tests.

#include <cstdint>
#include <string>
#include <vector>

namespace pemblit::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One frame: `first` is the FIN bit and opcode byte; the length takes 1, 3 or 9 bytes as it needs.
inline Bytes serverFrame(uint8_t first, const std::string& payload)
{
    Bytes out{first};
    size_t n = payload.size();
    if (n <= 125) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 65535) {
        out.push_back(126);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(127);
        for (int i = 7; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i)));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace pemblit::testing
