#pragma once

#include <cstddef>

namespace Glimmet {

// One captured block as handed to buffer handlers: interleaved 32-bit float frames.
struct AudioBlock {
    const float* samples = nullptr;
    std::size_t frames = 0;
    int channels = 1;
    double sampleRate = 0;
};

} // namespace Glimmet
