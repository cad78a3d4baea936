/*
 * Turns a double into text in one private routine, format, which fills a caller's buffer with
 * ASCII and returns the length, with no terminator. The three public functions differ in where
 * that text goes: a new string, the caller's bytes, or the end of a UTF-16 buffer. NaN, zero,
 * infinities and smaller whole numbers leave format early; other values get their digits from
 * std::to_chars and are laid out again by decimal exponent.
 */
#include "PemblitCore/JS/JSNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pemblit::JSNumber {

namespace {

// Longest text: "-" + 17 digits + "e-324" style tails, or "0.000000" + 17 digits; 32 is ample.
constexpr size_t maxLength = maxTextLength;

// Writes the ECMAScript text of x into buf (ASCII) and returns its length.
size_t format(double x, char* buf)
{
    if (std::isnan(x)) {
        std::memcpy(buf, "NaN", 3);
        return 3;
    }
    // Catches -0 as well, since -0.0 == 0, so no sign is written for it.
    if (x == 0) {
        buf[0] = '0';
        return 1;
    }
    if (std::isinf(x)) {
        if (x > 0) {
            std::memcpy(buf, "Infinity", 8);
            return 8;
        }
        std::memcpy(buf, "-Infinity", 9);
        return 9;
    }

    // Integers below 2^53 are their own shortest digits: skip the digit generator.
    if (std::fabs(x) < 9007199254740992.0) {
        auto i = static_cast<int64_t>(x);
        // The cast drops a fraction, so 2.5 becomes 2, fails this comparison and goes on to the
        // digits below.
        if (static_cast<double>(i) == x)
            return static_cast<size_t>(std::to_chars(buf, buf + maxLength, i).ptr - buf);
    }

    // Shortest round-trip digits, nearest to x, in the form d[.ddd]e±XX.
    char sci[maxLength];
    char* end = std::to_chars(sci, sci + maxLength, x, std::chars_format::scientific).ptr;
    const char* p = sci;
    size_t len = 0;
    if (*p == '-') {
        buf[len++] = '-';
        ++p;
    }
    char digits[20];
    int k = 0;
    digits[k++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e')
            digits[k++] = *p++;
    }
    ++p; // 'e'
    bool negativeExponent = *p == '-';
    ++p;
    int exponent = 0;
    while (p < end)
        exponent = exponent * 10 + (*p++ - '0');
    if (negativeExponent)
        exponent = -exponent;
    // x = 0.d1…dk × 10^n
    int n = exponent + 1;

    // n places the decimal point among the k digits. 1e20 has k = 1, n = 21 and is padded with
    // zeros; 123.45 has k = 5, n = 3 and is split; 0.00015 has n = -3, so three zeros follow the
    // point; 1.5e-7 has n = -6 and takes the exponent form.
    if (k <= n && n <= 21) {
        std::memcpy(buf + len, digits, static_cast<size_t>(k));
        len += static_cast<size_t>(k);
        std::memset(buf + len, '0', static_cast<size_t>(n - k));
        len += static_cast<size_t>(n - k);
    } else if (0 < n && n <= 21) {
        std::memcpy(buf + len, digits, static_cast<size_t>(n));
        len += static_cast<size_t>(n);
        buf[len++] = '.';
        std::memcpy(buf + len, digits + n, static_cast<size_t>(k - n));
        len += static_cast<size_t>(k - n);
    } else if (-6 < n && n <= 0) {
        buf[len++] = '0';
        buf[len++] = '.';
        std::memset(buf + len, '0', static_cast<size_t>(-n));
        len += static_cast<size_t>(-n);
        std::memcpy(buf + len, digits, static_cast<size_t>(k));
        len += static_cast<size_t>(k);
    } else {
        buf[len++] = digits[0];
        if (k > 1) {
            buf[len++] = '.';
            std::memcpy(buf + len, digits + 1, static_cast<size_t>(k - 1));
            len += static_cast<size_t>(k - 1);
        }
        buf[len++] = 'e';
        int e = n - 1;
        buf[len++] = e >= 0 ? '+' : '-';
        len = static_cast<size_t>(std::to_chars(buf + len, buf + maxLength, e >= 0 ? e : -e).ptr - buf);
    }
    return len;
}

} // namespace

JSString toString(double x)
{
    char buf[maxLength];
    size_t len = format(x, buf);
    char16_t units[maxLength];
    for (size_t i = 0; i < len; ++i)
        units[i] = static_cast<char16_t>(buf[i]);
    return JSString(units, len);
}

size_t write(double x, char* out) { return format(x, out); }

void append(double x, std::u16string& out)
{
    char buf[maxLength];
    size_t len = format(x, buf);
    size_t at = out.size();
    out.resize(at + len);
    // Taken after the resize, which may move the storage.
    char16_t* dst = out.data() + at;
    for (size_t i = 0; i < len; ++i)
        dst[i] = static_cast<char16_t>(buf[i]);
}

} // namespace pemblit::JSNumber
