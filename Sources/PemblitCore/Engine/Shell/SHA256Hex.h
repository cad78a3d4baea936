#pragma once

// SHA-256 (FIPS 180-4) as 64 lower-case hexadecimal digits. Only the transcript's elision
// marker uses it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pemblit {

struct SHA256Hex {
    SHA256Hex() = delete;

    static std::string digest(const uint8_t* bytes, size_t count);
    static std::string digest(std::string_view bytes)
    {
        return digest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

} // namespace pemblit
