#pragma once

#include <cstdint>

namespace Moppetry {

// The published Mulberry32 step in wrapping 32-bit arithmetic; one word of state.
struct Mulberry32 {
    uint32_t a = 0;

    double next() {
        a += 0x6D2B79F5u;
        uint32_t t = a;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return double(t ^ (t >> 14)) / 4294967296.0;
    }
};

} // namespace Moppetry
