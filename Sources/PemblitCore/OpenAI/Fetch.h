#pragma once

// Fetch: the helper's HTTP exchange over libcurl, with the failures of Node.js's fetch.
// `urlSession` blocks its (side) thread for one exchange and returns the status and the body
// bytes, whatever the status; it throws a FetchError for an unusable URL or header, a
// transport failure ("fetch failed") or the request's own time-out.
//
// The shared session reuses connections across calls; nothing is cached, no cookies are
// kept and redirects are not followed. Certificates and host names are always verified,
// against the system's roots plus the file named by PEMBLIT_CA_FILE, if any.

#include "PemblitCore/Clients/Fetch.h"

#include <chrono>
#include <cstddef>

namespace pemblit {

class Fetch {
public:
    Fetch() = delete;

    // The exchange's own time-out: `timeout` ms when it lies in 1..2147483647, else 1 ms.
    static std::chrono::microseconds timeoutDelay(double timeout);

    // The most body bytes kept from one answer: a peer that sends more (a huge or endless body)
    // fails the exchange as a transport failure before it can fill the memory.
    static constexpr size_t maxBody = size_t(32) << 20;

    static FetchResponse urlSession(const FetchRequest& request);
};

} // namespace pemblit
