#pragma once

// Raised when a model is decoded from a value of the wrong shape. The only shape a
// model has is "object".

#include "PemblitCore/JS/JSString.h"

#include <exception>
#include <string>

namespace pemblit {

class ModelShapeError : public std::exception {
public:
    explicit ModelShapeError(JSString expected = JSString("object"))
        : expected(std::move(expected)), m_what("expected " + this->expected.utf8())
    {}
    const char* what() const noexcept override { return m_what.c_str(); }
    bool operator==(const ModelShapeError& other) const { return expected == other.expected; }

    JSString expected;

private:
    std::string m_what;
};

} // namespace pemblit
