/*
 * Reads dates from the system clock and intervals from the steady clock, which never runs
 * backwards.
 */
#pragma once

#include "Pemblit/Telemetry/TelemetryClock.h"

namespace Pemblit {

class SystemTelemetryClock final : public TelemetryClock {
public:
    Date now() const override { return std::chrono::system_clock::now(); }
    Instant monotonic() const override { return std::chrono::steady_clock::now(); }
};

} // namespace Pemblit
