#pragma once

// SHA-1 (FIPS 180-4), only for the WebSocket opening handshake's accept value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pemblit {

struct SHA1 {
    SHA1() = delete;

    using Digest = std::array<uint8_t, 20>;

    static Digest digest(const uint8_t* bytes, size_t count);
    static Digest digest(std::string_view bytes)
    {
        return digest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

} // namespace pemblit
