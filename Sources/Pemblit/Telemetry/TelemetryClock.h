#pragma once

#include <chrono>
#include <functional>

namespace Pemblit {

// The time telemetry runs on: wall-clock dates for time stamps and back-off, a monotonic
// clock for its timers. Tests replace it with one they move by hand.
class TelemetryClock {
public:
    using Date = std::chrono::system_clock::time_point;
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~TelemetryClock() = default;
    virtual Date now() const = 0;
    virtual Instant monotonic() const = 0;
    // True when time only moves by `advance`: waiting for a deadline then means waiting
    // for the next advance, not for real time to pass.
    virtual bool isManual() const { return false; }
    // Called after every move of a manual clock (from the thread that moved it).
    virtual void onAdvance(std::function<void()>) {}
};

} // namespace Pemblit
