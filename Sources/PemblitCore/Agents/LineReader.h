#pragma once

// LineReader: turns an agent's output, in chunks cut wherever a read ended, into text
// lines, as Node.js's readline does over a UTF-8 stream. A chunk may end inside a line,
// inside a CRLF pair or inside a multi-byte character. Lines end at LF, CR or CRLF only:
// U+2028 and U+2029 are ordinary text (they occur inside JSON strings).

#include "PemblitCore/JS/JSString.h"
#include "PemblitCore/JS/JSValue.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pemblit {

class LineReader {
public:
    LineReader() = default;

    // The lines that this chunk completes, in order, without their separators.
    std::vector<JSString> feed(std::string_view chunk);
    std::vector<JSString> feed(const std::vector<uint8_t>& chunk)
    {
        return feed(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    }
    // The unfinished last line, or none when there is none or it is empty; forgotten here.
    std::optional<JSString> end();

    // The line's JSON when it is an object, else undefined: an agent's line that does not parse, or
    // parses to null, a number, a list or a text, is not a message.
    static JSValue message(const JSString& line);

private:
    JSString decode(std::string_view chunk);
    static bool validPrefix(std::string_view bytes);

    std::string m_pending;                    // the start of a UTF-8 sequence still to complete
    std::optional<std::u16string> m_buffered; // the text after the last separator
    bool m_sawReturn = false;                 // the text so far ended with CR
};

} // namespace pemblit
