/*
 * Turns milliseconds into countdown values: 2100 left of 5000 gives 3 seconds and a fraction of
 * 0.42.
 */
#include "Pemblit/State/Countdown.h"

#include <algorithm>
#include <cmath>

namespace Pemblit {

Countdown::Countdown(double leftMs, double lengthMs, bool paused) : paused(paused)
{
    double left = std::max(0.0, leftMs);
    seconds = static_cast<int64_t>(std::ceil(left / 1000));
    // A delay of zero or less gives 0 instead of a division by zero.
    fraction = lengthMs <= 0 ? 0 : std::min(1.0, left / lengthMs);
}

} // namespace Pemblit
