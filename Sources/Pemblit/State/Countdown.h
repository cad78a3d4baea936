#pragma once

#include <cstdint>

namespace Pemblit {

// A pending edit's countdown: whole seconds left (rounded up) and the share of the delay left.
struct Countdown {
    int64_t seconds = 0;
    double fraction = 0;
    bool paused = false;

    Countdown(double leftMs, double lengthMs, bool paused);

    bool operator==(const Countdown&) const = default;
};

} // namespace Pemblit
