#pragma once

// A failed POSIX call on a file: errno, the call and the path. Code 2 (ENOENT) means that
// the file does not exist.

#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <exception>
#include <string>

namespace pemblit {

class FileError : public std::exception {
public:
    FileError(int32_t code, JSString call, JSString path);

    const char* what() const noexcept override { return m_what.c_str(); }

    int32_t code;
    JSString call;
    JSString path;

private:
    std::string m_what;
};

} // namespace pemblit
