#pragma once

// One notification of a coding agent, in the Codex app-server's vocabulary for both agents.

#include "PemblitCore/JS/JSValue.h"

namespace pemblit {

struct CoderEvent {
    CoderEvent() = default;
    CoderEvent(JSValue method, JSValue params) : method(std::move(method)), params(std::move(params)) {}

    JSValue method;
    JSValue params;

    bool operator==(const CoderEvent&) const = default;
};

} // namespace pemblit
