#include "PemblitCore/JS/JSText.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>

namespace pemblit::JSText {

const char* const spaceClass =
    R"([\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}])";
const char* const nonSpaceClass =
    R"([^\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}])";

namespace {

// Walks the units; a high surrogate directly followed by a low one is one code point,
// every other unit (lone surrogates included) stands for itself.
template <typename Visit> void forEachCodePoint(const JSString& s, Visit&& visit)
{
    const char16_t* u = s.data();
    size_t n = s.length();
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = u[i];
        if (JSString::isHighSurrogate(c) && i + 1 < n && JSString::isLowSurrogate(u[i + 1])) {
            c = JSString::codePoint(c, u[i + 1]);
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

namespace {

// Whether the code point's general category is among `categories` (U_GC_*_MASK bits).
bool inCategories(uint32_t c, uint32_t categories)
{
    if (c > 0x10FFFF || JSString::isSurrogate(c))
        return false;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & categories) != 0;
}

} // namespace

// Lu, Ll, Lt, Lm and Lo.
bool isLetter(uint32_t c)
{
    return inCategories(c, U_GC_L_MASK);
}

// Nd, Nl and No.
bool isNumber(uint32_t c)
{
    return inCategories(c, U_GC_N_MASK);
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
    if (JSString::isSurrogate(unit))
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

namespace {

// Full lower-case mapping in the root locale, so a Turkish or Lithuanian default locale
// never changes the result. Only Final_Sigma is context-dependent there, and callers
// never pass a capital sigma.
void appendLower(std::u16string& out, const char16_t* units, size_t count)
{
    if (count == 0)
        return;
    size_t at = out.size();
    // Only U+0130 grows when lower-cased (to two units), so this is nearly always enough;
    // the retry covers text dense with it.
    out.resize(at + count + count / 2 + 4);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(out.data() + at, static_cast<int32_t>(out.size() - at), units,
                                  static_cast<int32_t>(count), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(at + static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        length = u_strToLower(out.data() + at, length, units, static_cast<int32_t>(count), "", &status);
    }
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "JSText: lower-casing failed: %s\n", u_errorName(status));
        std::abort();
    }
    out.resize(at + static_cast<size_t>(length));
}

bool isCased(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_CASED); }
bool isCaseIgnorable(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE); }

// The Final_Sigma condition for the capital sigma at [start, end).
bool isFinalSigma(std::u16string_view text, size_t start, size_t end)
{
    const char16_t* u = text.data();
    int32_t n = static_cast<int32_t>(text.size());
    int32_t i = static_cast<int32_t>(start);
    bool casedBefore = false;
    while (i > 0) {
        UChar32 c;
        U16_PREV(u, 0, i, c);
        if (isCaseIgnorable(c))
            continue;
        casedBefore = isCased(c);
        break;
    }
    if (!casedBefore)
        return false;
    int32_t j = static_cast<int32_t>(end);
    while (j < n) {
        UChar32 c;
        U16_NEXT(u, j, n, c);
        if (isCaseIgnorable(c))
            continue;
        return !isCased(c);
    }
    return true;
}

} // namespace

std::u16string lowercase(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t from = 0;
    for (;;) {
        size_t sigma = text.find(u'\u03A3', from);
        if (sigma == std::u16string_view::npos)
            break;
        appendLower(out, text.data() + from, sigma - from);
        out.push_back(isFinalSigma(text, sigma, sigma + 1) ? u'\u03C2' : u'\u03C3');
        from = sigma + 1;
    }
    appendLower(out, text.data() + from, text.size() - from);
    return out;
}

std::string lowercase(const std::string& utf8)
{
    JSString text(utf8);
    return JSString(lowercase(text.view())).utf8();
}

} // namespace pemblit::JSText
