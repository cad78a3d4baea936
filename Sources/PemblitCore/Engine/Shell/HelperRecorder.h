#pragma once

// Where transcript lines go: a kind and a payload object.

#include "PemblitCore/JS/JSValue.h"

namespace pemblit {

class HelperRecorder {
public:
    virtual ~HelperRecorder() = default;

    virtual void record(const JSString& kind, const JSObject& payload) = 0;
};

} // namespace pemblit
