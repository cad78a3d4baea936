#pragma once

#include "Pemblit/Telemetry/TelemetryValue.h"

#include <string>

namespace Pemblit {

// Where usage events go: a `Telemetry` while sharing is on, else a `NoTelemetry`.
class TelemetrySink {
public:
    virtual ~TelemetrySink() = default;
    virtual void capture(const std::string& event, const TelemetryProperties& properties) = 0;
};

} // namespace Pemblit
