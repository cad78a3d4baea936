#pragma once

// JSError: the error the helper throws and rejects with, carrying one message text
// (the texts V8 and Node.js would produce). Thrown as a C++ exception; promises carry
// it inside a std::exception_ptr.

#include "PemblitCore/JS/JSString.h"

#include <exception>
#include <string>

namespace pemblit {

class JSError : public std::exception {
public:
    JSError() = default;
    explicit JSError(JSString message) : message(std::move(message)) {}
    explicit JSError(const char* message) : message(message) {}
    explicit JSError(const std::string& message) : message(message) {}

    // The message decoded from UTF-16, each lone surrogate replaced by U+FFFD.
    std::string description() const { return message.utf8(); }
    const char* what() const noexcept override;

    bool operator==(const JSError& other) const { return message == other.message; }

    JSString message;

private:
    mutable std::string m_what;
};

// The text of any error a promise or a handler can carry: a JSError's message, a
// std::exception's what(), or "Unknown error".
std::string describeError(const std::exception_ptr& error);

} // namespace pemblit
