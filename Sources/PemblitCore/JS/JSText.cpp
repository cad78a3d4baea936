#include "PemblitCore/JS/JSText.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace pemblit::JSText {

const char* const spaceClass =
    R"([\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}])";
const char* const nonSpaceClass =
    R"([^\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}])";

namespace {

bool isSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Walks the units; a high surrogate directly followed by a low one is one code point,
// every other unit (lone surrogates included) stands for itself.
template <typename Visit> void forEachCodePoint(const JSString& s, Visit&& visit)
{
    const char16_t* u = s.data();
    size_t n = s.length();
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
            ++i;
        }
        visit(c);
    }
}

} // namespace

std::vector<uint32_t> codePoints(const JSString& s)
{
    std::vector<uint32_t> result;
    result.reserve(s.length());
    forEachCodePoint(s, [&](uint32_t c) { result.push_back(c); });
    return result;
}

bool isLetter(uint32_t c)
{
    if (c > 0x10FFFF || isSurrogate(c))
        return false;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return true;
    default:
        return false;
    }
}

bool isNumber(uint32_t c)
{
    if (c > 0x10FFFF || isSurrogate(c))
        return false;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

size_t countLetters(const JSString& s, bool numbers)
{
    size_t count = 0;
    forEachCodePoint(s, [&](uint32_t c) {
        if (isLetter(c) || (numbers && isNumber(c)))
            ++count;
    });
    return count;
}

char16_t canonicalize(char16_t unit)
{
    if (isSurrogate(unit))
        return unit;
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    // The full upper-case mapping counts: a unit whose upper case is several units stays.
    UChar upper[4];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToUpper(upper, 4, &unit, 1, "", &status);
    if (U_FAILURE(status) || length != 1 || upper[0] < 0x80)
        return unit;
    return upper[0];
}

std::string lowercase(const std::string& utf8) { return JSString(utf8).toLowerCase().utf8(); }

} // namespace pemblit::JSText
