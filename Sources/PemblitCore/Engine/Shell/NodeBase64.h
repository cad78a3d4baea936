#pragma once

// A lenient Base64 decoder for images that arrive as text: both alphabets, white space
// skipped, decoding stops at the first other character (the "=" pad included).

#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <vector>

namespace pemblit {

struct NodeBase64 {
    NodeBase64() = delete;

    static std::vector<uint8_t> decode(const JSString& text);
};

} // namespace pemblit
