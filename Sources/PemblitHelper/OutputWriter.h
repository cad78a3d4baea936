#pragma once

// OutputWriter: writes the helper's lines to a descriptor with plain write calls.

#include "PemblitCore/JS/JSString.h"

#include <cstddef>

namespace pemblit {

class OutputWriter {
public:
    OutputWriter() = delete;

    // Writes the UTF-8 form of the text (a lone surrogate becomes U+FFFD), retrying on EINTR.
    // Any other failure drops the rest silently: a gone reader must not end the helper.
    // Returns the length of the encoding, whether or not all of it was written.
    static size_t writeAll(int fd, const JSString& text);
    static size_t writeAll(int fd, const std::string& bytes);
};

} // namespace pemblit
