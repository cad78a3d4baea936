#pragma once

#include <string>

namespace pemblit::testsupport {

// Whole files as bytes, and their permission bits.
class FileContents {
public:
    // The bytes of the file; empty when it cannot be read.
    static std::string read(const std::string& path);
    // Replaces the file with `bytes`; false when it cannot be written.
    static bool write(const std::string& path, const std::string& bytes);
    // The permission bits (07777) of the file or folder; -1 when there is none.
    static int mode(const std::string& path);
};

} // namespace pemblit::testsupport
