#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Pemblit {

// One HTTP exchange at a time with the analytics service.
class TelemetrySession {
public:
    struct Request {
        std::string url;
        std::string body;              // sent as application/json with POST
        double timeoutSeconds = 60;
    };
    // The HTTP status, or none after a transport error or a time-out.
    using Completion = std::function<void(std::optional<long> status)>;

    virtual ~TelemetrySession() = default;
    // Returns at once; `done` runs once, on a thread of the session, when the exchange ends.
    virtual void send(Request request, Completion done) = 0;
};

} // namespace Pemblit
