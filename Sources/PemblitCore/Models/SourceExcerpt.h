#pragma once

// A window of lines of one project file, as the source locator returns it.

#include "PemblitCore/JS/JSValue.h"

#include <cstdint>

namespace pemblit {

struct SourceExcerpt {
    JSString path;
    // The window's lines joined with line feeds.
    JSString text;
    // First and last line of the window (from 1, inclusive) and the file's line count.
    int64_t from = 0;
    int64_t to = 0;
    int64_t of = 0;

    // {"path", "text", "from", "to", "of"}, the line numbers as numbers.
    JSObject object() const
    {
        return JSObject{{"path", path}, {"text", text}, {"from", from}, {"to", to}, {"of", of}};
    }
    JSValue value() const { return JSValue(object()); }

    bool operator==(const SourceExcerpt&) const = default;
};

} // namespace pemblit
