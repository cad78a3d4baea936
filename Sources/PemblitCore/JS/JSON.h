#pragma once

// JSON: the helper's one reader and writer of JSON text, with the semantics of
// ECMAScript's JSON.parse and JSON.stringify. The reader works on UTF-16 units and fails
// with JSONSyntaxError ("Invalid JSON at position N"); the writer appends to a caller-owned
// unit buffer, keys in ECMAScript order, numbers as ECMAScript number text.

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSValue.h"

#include <optional>
#include <string>

namespace pemblit {

class JSONSyntaxError : public JSError {
public:
    explicit JSONSyntaxError(int64_t position);
    int64_t position;
    bool operator==(const JSONSyntaxError& other) const { return position == other.position; }
};

class JSON {
public:
    // Nesting deeper than this fails as a syntax error at the bracket that goes too deep. The
    // reader itself keeps its own stack, but values are copied, compared and destroyed
    // recursively, so a text must not build one deeper than this.
    static constexpr int maxDepth = 512;

    static JSValue parse(const JSString& text);
    // UTF-8 text, read as if decoded first (ill-formed sequences as U+FFFD); positions in
    // errors still count UTF-16 units.
    static JSValue parse(std::string_view utf8Text) { return parseUTF8(utf8Text.data(), utf8Text.size()); }
    static JSValue parseUTF8(const void* bytes, size_t count);

    // Appends the JSON text of value; false (and nothing appended) for undefined.
    static bool write(const JSValue& value, std::u16string& into, std::u16string_view gap = {},
                      std::u16string_view indent = {});
    // gap = min(indent, 10) spaces; absent for undefined.
    static std::optional<JSString> stringify(const JSValue& value, int indent = 0);
    // Appends the compact JSON text of value as UTF-8 bytes; false (and nothing appended) for
    // undefined. Lone surrogates are written escaped, so the bytes are always valid UTF-8.
    static bool writeUTF8(const JSValue& value, std::string& into);
    // Compact JSON text of the value as UTF-8 bytes; empty for undefined.
    static std::string stringifyUTF8(const JSValue& value);

    static JSString quote(const JSString& s);
    static void quote(const JSString& s, std::u16string& into);
    static void escape(char16_t unit, std::u16string& into);
    static const char16_t* hex(); // "0123456789abcdef"
};

} // namespace pemblit
