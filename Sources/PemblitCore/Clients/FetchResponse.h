/*
 * Carries an HTTP exchange's numeric status and its body as raw bytes.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace pemblit {

struct FetchResponse {
    int64_t status = 0;
    std::vector<uint8_t> body;
};

} // namespace pemblit
