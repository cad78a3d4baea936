#pragma once

// The helper's one shape of an HTTP request.

#include "PemblitCore/JS/JSString.h"

#include <vector>

namespace pemblit {

struct FetchRequest {
    struct Header {
        JSString name;
        JSString value;
        bool operator==(const Header&) const = default;
    };

    JSString url;
    JSString method;
    std::vector<Header> headers;
    JSString body;
    // Milliseconds.
    double timeout = 0;
};

} // namespace pemblit
