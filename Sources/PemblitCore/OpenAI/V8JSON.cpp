/*
 * Validates JSON text and throws a Failure worded like V8's message at the first mistake; valid
 * text simply returns, and no value is built. The parser moves one position through UTF-16 units,
 * and the scan functions advance it past what they accept. They leave it on the offending unit
 * when they fail, because the position, line, column and quoted excerpt are all worked out from
 * it. An explicit stack tracks open containers, so nesting costs heap memory and not call depth.
 */
#include "PemblitCore/OpenAI/V8JSON.h"

#include <string>

namespace pemblit {

namespace {

bool isDigit(std::optional<char16_t> unit) { return unit && *unit >= '0' && *unit <= '9'; }

bool isHex(char16_t unit)
{
    return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f') || (unit >= 'A' && unit <= 'F');
}

JSString decimal(int64_t value) { return JSString(std::to_string(value)); }

} // namespace

// Classifies by a single unit: a minus sign already means a number, and t, f or n a literal,
// whatever follows. The result also selects the wording in fail().
V8JSON::Token V8JSON::Parser::token(std::optional<char16_t> unit)
{
    if (!unit) return Token::end;
    switch (*unit) {
    case '"': return Token::string;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': return Token::number;
    case 't': return Token::trueLiteral;
    case 'f': return Token::falseLiteral;
    case 'n': return Token::nullLiteral;
    case '\t':
    case '\n':
    case '\r':
    case ' ': return Token::whitespace;
    case '{': return Token::leftBrace;
    case '}': return Token::rightBrace;
    case '[': return Token::leftBracket;
    case ']': return Token::rightBracket;
    case ':': return Token::colon;
    case ',': return Token::comma;
    default: return Token::illegal;
    }
}

// The end of the text is an empty optional, distinct from every character, including a NUL in the
// input.
std::optional<char16_t> V8JSON::Parser::peek() const
{
    if (position < 0 || static_cast<size_t>(position) >= text.length()) return std::nullopt;
    return text[static_cast<size_t>(position)];
}

void V8JSON::Parser::skipWhitespace()
{
    while (token(peek()) == Token::whitespace)
        ++position;
}

// Takes one token without skipping whitespace first; callers do that. With a null message the
// failure is worded by the token found.
void V8JSON::Parser::expect(Token kind, const char* message)
{
    if (token(peek()) == kind) {
        ++position;
        return;
    }
    fail(token(peek()), message);
}

// Starts after the opening quote and ends after the closing one.
void V8JSON::Parser::scanString()
{
    for (;;) {
        std::optional<char16_t> unit = peek();
        if (!unit) fail(Token::end, "Unterminated string in JSON");
        if (*unit == '"') {
            ++position;
            return;
        }
        if (*unit < 32) fail(Token::illegal, "Bad control character in string literal in JSON");
        if (*unit != '\\') {
            ++position;
            continue;
        }
        ++position;
        std::optional<char16_t> escape = peek();
        // Text that ends right after a backslash is reported as an unexpected end, not as an
        // unterminated string.
        if (!escape) fail(Token::end);
        // An escape above 255 gets the unexpected-token message, while a lower one such as \x gets
        // the escape wording below.
        if (*escape > 255) fail(Token::illegal);
        switch (*escape) {
        case '"':
        case '/':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': ++position; break;
        case 'u':
            ++position;
            for (int i = 0; i < 4; ++i) {
                std::optional<char16_t> digit = peek();
                if (!digit || !isHex(*digit)) fail(token(digit), "Bad Unicode escape in JSON");
                ++position;
            }
            break;
        default: fail(Token::illegal, "Bad escaped character in JSON");
        }
    }
}

// Called with the position on a minus sign or a digit. It stops at the first unit that can't
// continue the number and leaves the caller to judge that unit.
void V8JSON::Parser::scanNumber()
{
    if (peek() == u'-') ++position;
    if (!isDigit(peek())) fail(token(peek()), "No number after minus sign in JSON");
    if (peek() == u'0') {
        ++position;
        // A leading zero must stand alone, so "01" fails at position 1 as an unexpected number.
        if (isDigit(peek())) fail(Token::number);
    } else {
        while (isDigit(peek()))
            ++position;
    }
    if (peek() == u'.') {
        ++position;
        if (!isDigit(peek())) fail(token(peek()), "Unterminated fractional number in JSON");
        while (isDigit(peek()))
            ++position;
    }
    if (peek() == u'e' || peek() == u'E') {
        ++position;
        if (peek() == u'+' || peek() == u'-') ++position;
        if (!isDigit(peek())) fail(token(peek()), "Exponent part is missing a number in JSON");
        while (isDigit(peek()))
            ++position;
    }
}

void V8JSON::Parser::scanLiteral(const char* literal)
{
    std::u16string_view rest = text.view().substr(static_cast<size_t>(position));
    size_t length = std::char_traits<char>::length(literal);
    // The first letter matched already.
    for (size_t i = 1; i < length; ++i) {
        if (i >= rest.size()) {
            // A literal cut short, such as "tru", counts as the end of input, so the position
            // moves there.
            position = static_cast<int64_t>(text.length());
            fail(Token::end);
        }
        if (rest[i] != static_cast<char16_t>(literal[i])) {
            // The mismatch itself is reported: "fals1" stops at position 4, where the 1 makes it
            // an unexpected number, and "nulL" names the L.
            position += static_cast<int64_t>(i);
            char16_t unit = rest[i];
            fail(unit > 255 ? Token::illegal : token(unit));
        }
    }
    position += static_cast<int64_t>(length);
}

// Each round reads one value, then closes containers until a comma asks for another value or the
// stack is empty.
void V8JSON::Parser::parse()
{
    enum class Container : uint8_t { array, object };
    std::vector<Container> stack;
    // Past an opening bracket or brace: whether `closing` follows at once and was taken too.
    auto closedAtOnce = [&](char16_t closing) {
        ++position;
        skipWhitespace();
        if (peek() != closing) return false;
        ++position;
        return true;
    };
    // A member's name and its colon.
    auto memberName = [&](const char* nameMessage, const char* colonMessage) {
        skipWhitespace();
        expect(Token::string, nameMessage);
        scanString();
        skipWhitespace();
        expect(Token::colon, colonMessage);
    };
    position = 0;
    for (;;) {
        // A value.
        skipWhitespace();
        std::optional<char16_t> unit = peek();
        // Turns false when a container was opened and has contents; the next round then reads its
        // first value. An empty container is already a complete value.
        bool complete = true;
        switch (token(unit)) {
        // fail() throws on every path, so control never falls into the next case.
        case Token::end: fail(Token::end);
        case Token::string:
            ++position;
            scanString();
            break;
        case Token::number: scanNumber(); break;
        case Token::trueLiteral: scanLiteral("true"); break;
        case Token::falseLiteral: scanLiteral("false"); break;
        case Token::nullLiteral: scanLiteral("null"); break;
        case Token::leftBracket:
            if (!closedAtOnce(u']')) {
                stack.push_back(Container::array);
                complete = false;
            }
            break;
        case Token::leftBrace:
            if (!closedAtOnce(u'}')) {
                stack.push_back(Container::object);
                memberName("Expected property name or '}' in JSON", "Expected ':' after property name in JSON");
                complete = false;
            }
            break;
        default: fail(token(unit));
        }
        if (!complete) continue;

        // After a complete value: close containers or move to the next member.
        bool next = false;
        // A closed container is itself a complete value of the one around it, so the loop goes on.
        // In "[[1]]" the first bracket pops the inner array, the second the outer one, and the
        // empty stack ends the loop.
        while (!stack.empty() && !next) {
            skipWhitespace();
            std::optional<char16_t> after = peek();
            bool inArray = stack.back() == Container::array;
            if (after == u',') {
                ++position;
                // V8 words only the first member's missing colon; later ones get the plain
                // unexpected-token message.
                if (!inArray) memberName("Expected double-quoted property name in JSON", nullptr);
                // An array may not end after a comma: for "[1,]" the next round meets the bracket
                // where a value must start and reports it as an unexpected token.
                next = true;
            } else if ((inArray && after == u']') || (!inArray && after == u'}')) {
                ++position;
                stack.pop_back();
            } else {
                fail(token(after), inArray ? "Expected ',' or ']' after array element in JSON"
                                           : "Expected ',' or '}' after property value in JSON");
            }
        }
        if (next) continue;

        skipWhitespace();
        // The stack is empty here, so the outermost value is finished and only whitespace may
        // follow.
        if (peek()) fail(token(peek()), "Unexpected non-whitespace character after JSON");
        return;
    }
}

JSString V8JSON::Parser::locationSuffix() const
{
    int64_t line = 1;
    int64_t lineStart = 0;
    std::u16string_view units = text.view();
    int64_t end = std::min<int64_t>(position, static_cast<int64_t>(units.size()));
    for (int64_t i = 0; i < end; ++i) {
        char16_t unit = units[static_cast<size_t>(i)];
        if (unit == '\r' && i + 1 < end && units[static_cast<size_t>(i + 1)] == '\n') continue;
        if (unit == '\r' || unit == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return JSString(" at position ") + decimal(position) + JSString(" (line ") + decimal(line) +
           JSString(" column ") + decimal(position - lineStart + 1) + JSString(")");
}

JSString V8JSON::Parser::unexpectedToken() const
{
    const JSString& whole = text;
    // These whole texts get a message of their own that names no token.
    if (whole == JSString("[object Object]") || whole == JSString("undefined") || whole == JSString("Infinity") ||
        whole == JSString("NaN"))
        return JSString("\"") + whole + JSString("\" is not valid JSON");
    int64_t n = static_cast<int64_t>(text.length());
    int64_t p = position;
    JSString unit = p < n ? JSString(std::u16string_view(text.data() + p, 1)) : JSString();
    JSString head = JSString("Unexpected token '") + unit + JSString("', ");
    // Texts under 21 units are quoted whole, longer ones up to 10 units either side of the
    // position, with dots where text was cut. For a length of 36 and a failure at 33, the excerpt
    // runs from 23 to the end and has dots in front only.
    if (n < 21) return head + JSString("\"") + whole + JSString("\" is not valid JSON");
    if (p < 10) return head + JSString("\"") + text.slice(0, p + 10) + JSString("\"... is not valid JSON");
    if (p >= n - 10) return head + JSString("...\"") + text.slice(p - 10, n) + JSString("\" is not valid JSON");
    return head + JSString("...\"") + text.slice(p - 10, p + 10) + JSString("\"... is not valid JSON");
}

// Never returns. A given message wins over the token kind and always gets the location; without
// one, strings and numbers get it, the end of input does not, and other tokens are quoted with an
// excerpt.
void V8JSON::Parser::fail(Token kind, const char* message) const
{
    if (message) throw Failure{JSString(message) + locationSuffix()};
    switch (kind) {
    case Token::string: throw Failure{JSString("Unexpected string in JSON") + locationSuffix()};
    case Token::number: throw Failure{JSString("Unexpected number in JSON") + locationSuffix()};
    case Token::end: throw Failure{JSString("Unexpected end of JSON input")};
    default: throw Failure{unexpectedToken()};
    }
}

} // namespace pemblit
