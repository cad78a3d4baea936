#pragma once

#include "Pemblit/Telemetry/TelemetrySession.h"

#include <memory>
#include <thread>

namespace Pemblit {

// The HTTP session over libcurl: nothing cached, no cookies, redirects not followed, only
// https, certificates and host names always verified (against the system's roots plus the
// file named by PEMBLIT_CA_FILE, if set). A connection idle for 10 s or an exchange longer
// than 30 s (or the request's own time-out, if shorter) fails. Exchanges run on the
// session's own thread; destroying the session aborts the one in flight.
class CurlTelemetrySession final : public TelemetrySession {
public:
    CurlTelemetrySession();
    ~CurlTelemetrySession() override;

    void send(Request request, Completion done) override;

    static constexpr long idleSeconds = 10;
    static constexpr long resourceSeconds = 30;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
};

} // namespace Pemblit
