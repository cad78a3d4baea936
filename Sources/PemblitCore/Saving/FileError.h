#pragma once

// A failed POSIX step of FileIO: the errno it left, the name of the step and the path it was
// working on. Its text is "call path: strerror", as the C library words the code.

#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <exception>
#include <string>

namespace pemblit {

class FileError : public std::exception {
public:
    FileError(int32_t code, JSString call, JSString path);

    // ENOENT: the file does not exist.
    bool isNotFound() const { return code == 2; }
    // EEXIST: an exclusive create found the destination in place.
    bool isExisting() const { return code == 17; }
    std::string description() const { return m_what; }
    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const FileError& other) const
    {
        return code == other.code && call == other.call && path == other.path;
    }

    int32_t code;
    // "open", "fstat", "read", "write", "stat" or "copyfile".
    JSString call;
    JSString path;

private:
    std::string m_what;
};

} // namespace pemblit
