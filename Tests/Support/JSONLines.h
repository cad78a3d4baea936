#pragma once

#include "PemblitCore/JS/JSValue.h"

#include <string>
#include <vector>

namespace pemblit::testsupport {

// Files of one JSON value a line: transcripts and the logs the fake programs keep.
class JSONLines {
public:
    // Each line of `text` parsed (a line that is not JSON throws).
    static std::vector<JSValue> parse(const std::string& text);
    // The file's lines parsed; none when it cannot be read.
    static std::vector<JSValue> read(const std::string& path);
};

} // namespace pemblit::testsupport
