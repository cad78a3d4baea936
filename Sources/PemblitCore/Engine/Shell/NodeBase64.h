#pragma once

// Base64: a lenient decoder for images that arrive as text (both alphabets, white space
// skipped, decoding stops at the first other character, the "=" pad included) and the
// standard padded encoder.

#include "PemblitCore/JS/JSString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pemblit {

struct NodeBase64 {
    NodeBase64() = delete;

    static std::vector<uint8_t> decode(const JSString& text);
    static std::string encode(const uint8_t* bytes, size_t count);
};

} // namespace pemblit
