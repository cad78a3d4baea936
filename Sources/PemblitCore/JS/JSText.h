#pragma once

// JSText: character classes and Unicode helpers that ECMAScript string methods and
// regular expressions need. All pure; callable from any thread.

#include "PemblitCore/JS/JSString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pemblit::JSText {

// Pattern fragments for ECMAScript's \s and \S in the regex engine's syntax.
extern const char* const spaceClass;
extern const char* const nonSpaceClass;

inline bool isDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
// ECMAScript white space and line terminators (the set of String.prototype.trim).
inline bool isSpace(char16_t u)
{
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    if (u < 0xA0)
        return false;
    return u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
           u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}
inline bool isWord(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || isDigit(u) || u == u'_';
}
inline bool isLineTerminator(char16_t u) { return u == 0x0A || u == 0x0D || u == 0x2028 || u == 0x2029; }

std::vector<uint32_t> codePoints(const JSString& s);
bool isLetter(uint32_t codePoint);
bool isNumber(uint32_t codePoint);
size_t countLetters(const JSString& s, bool numbers = false);
// Case-folded unit of ECMAScript's case-insensitive matching without the u flag.
char16_t canonicalize(char16_t unit);
// Lower case of a well-formed text: full, locale-independent mappings with Final_Sigma.
std::string lowercase(const std::string& utf8);
std::u16string lowercase(std::u16string_view units);

} // namespace pemblit::JSText
