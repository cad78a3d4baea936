#pragma once

#include "Pemblit/Telemetry/TelemetrySink.h"

namespace Pemblit {

// The sink that drops every event.
class NoTelemetry final : public TelemetrySink {
public:
    void capture(const std::string&, const TelemetryProperties&) override {}
};

} // namespace Pemblit
