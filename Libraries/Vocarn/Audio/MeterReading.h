#pragma once

#include <vector>

namespace Vocarn {

// One mono analysis: the window's RMS and per-bin levels 0...1 (bin k centred on k × binHz).
struct MeterReading {
    double rms = 0;
    std::vector<float> spectrum;
    double binHz = 0;
};

} // namespace Vocarn
