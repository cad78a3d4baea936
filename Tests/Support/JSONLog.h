#pragma once

#include "PemblitCore/JS/JSValue.h"

#include <string>
#include <vector>

namespace pemblit::testsupport {

// Files of one JSON value a line, read whole: transcripts and the logs the fake programs keep.
class JSONLog {
public:
    // Each line of `text` parsed (a line that is not JSON throws).
    static std::vector<JSValue> parse(const std::string& text);
    // The file's lines parsed; none when it cannot be read.
    static std::vector<JSValue> read(const std::string& path);

    // Small readers of parsed values: the text of a string, else empty; the length of an array,
    // else 0; an array's element, else undefined.
    static std::string text(const JSValue& value);
    static size_t length(const JSValue& array);
    static JSValue element(const JSValue& array, size_t index);
};

} // namespace pemblit::testsupport
