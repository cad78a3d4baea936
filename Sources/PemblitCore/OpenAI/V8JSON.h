#pragma once

// V8JSON: words a JSON syntax error the way V8's JSON.parse does ("Unexpected end of JSON
// input", "Expected ',' or '}' after property value in JSON at position 7 (line 1 column
// 8)"). It only validates: values always come from the runtime's JSON reader, so the two
// can differ in the words of an error and never in a value. It is run only on a text that
// the runtime reader has rejected already.

#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pemblit {

class V8JSON {
public:
    V8JSON() = delete;

    struct Failure {
        JSString message;
    };

    enum class Token {
        string,
        number,
        trueLiteral,
        falseLiteral,
        nullLiteral,
        whitespace,
        leftBrace,
        rightBrace,
        leftBracket,
        rightBracket,
        colon,
        comma,
        illegal,
        end,
    };

    class Parser {
    public:
        explicit Parser(JSString text, int64_t position = 0) : text(std::move(text)), position(position) {}

        // Returns when the whole text is one JSON value with optional surrounding white
        // space; otherwise throws Failure. Iterative: nesting is bounded only by memory.
        void parse();

        static Token token(std::optional<char16_t> unit);

        JSString text;
        int64_t position;

    private:
        std::optional<char16_t> peek() const;
        void skipWhitespace();
        void expect(Token kind, const char* message);
        void scanString();
        void scanNumber();
        void scanLiteral(const char* literal);
        [[noreturn]] void fail(Token kind, const char* message = nullptr) const;
        JSString locationSuffix() const;
        JSString unexpectedToken() const;
    };
};

} // namespace pemblit
