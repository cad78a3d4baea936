#pragma once

// How an HTTP exchange fails: a name, a message and an optional numeric code.

#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace pemblit {

class FetchError : public std::exception {
public:
    FetchError(JSString name, JSString message, std::optional<int64_t> code = std::nullopt)
        : name(std::move(name)), message(std::move(message)), code(code), m_what(this->message.utf8())
    {}

    // The shared time-out error.
    static FetchError timeout()
    {
        return FetchError("TimeoutError", "The operation was aborted due to timeout", 23);
    }

    const char* what() const noexcept override { return m_what.c_str(); }

    JSString name;
    JSString message;
    std::optional<int64_t> code;

private:
    std::string m_what;
};

} // namespace pemblit
