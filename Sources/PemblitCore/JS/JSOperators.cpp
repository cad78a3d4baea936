/*
 * Implements the ECMAScript conversions and comparisons for JSValue, plus two list helpers.
 * Numeric text takes one route: stringToNumber trims it, picks off the Infinity spellings and
 * radix prefixes, and hands the remainder to parseDecimal; toNumber sends strings and arrays down
 * that route. Malformed numeric text yields NaN and no exception, while property reads and rest
 * objects throw a JSError for null and undefined. sameValueZero builds on strictEquals and differs
 * from it for NaN alone; jsUnique falls back on it for values that are neither strings nor
 * numbers.
 */
#include "PemblitCore/JS/JSOperators.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>

namespace pemblit {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

bool equalsASCII(const char16_t* p, const char16_t* end, std::string_view ascii)
{
    if (static_cast<size_t>(end - p) != ascii.size())
        return false;
    for (char c : ascii) {
        if (*p++ != static_cast<char16_t>(c))
            return false;
    }
    return true;
}

int digitValue(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // Letters are not filtered by radix here, so the caller must also check the result against its
    // own limit, as for an 8 in an octal number.
    return -1;
}

// Radix 2, 8 or 16. The bits are taken exactly and rounded once, half to even, to 53 bits;
// accumulating in doubles would round at every step once the value passes 2^53.
double parsePowerOfTwoRadix(const char16_t* p, const char16_t* end, int bitsPerDigit)
{
    uint64_t top = 0;    // the first (up to 64) significant bits
    int64_t bits = 0;    // significant bits in the whole number
    bool sticky = false; // a 1 bit somewhere past the first 64
    for (; p < end; ++p) {
        int d = digitValue(*p);
        if (d < 0 || d >= (1 << bitsPerDigit))
            return notANumber;
        for (int b = bitsPerDigit - 1; b >= 0; --b) {
            unsigned bit = (static_cast<unsigned>(d) >> b) & 1u;
            // Leading zeros are not counted: 0x0001 has one significant bit, and an all-zero
            // number ends with bits and top at 0.
            if (bits == 0 && bit == 0)
                continue;
            if (bits < 64)
                top = top << 1 | bit;
            else
                sticky |= bit != 0;
            ++bits;
        }
    }
    if (bits <= 53)
        return static_cast<double>(top);
    // The largest finite double has 1024 bits, so this is certain overflow, and bits then fits the
    // int that ldexp takes. The test follows the loop so that a bad digit late in a long number
    // still gives NaN.
    if (bits > 1100)
        return infinity;
    int kept = bits < 64 ? static_cast<int>(bits) : 64;
    // From 1 to 11, because more than 53 bits are present; the shifts below rely on it.
    int shift = kept - 53;
    uint64_t mantissa = top >> shift;
    uint64_t rest = top & ((uint64_t{1} << shift) - 1);
    uint64_t half = uint64_t{1} << (shift - 1);
    // Example: 0x20000000000001 (2^53 + 1) has 54 bits, so shift is 1, mantissa is 2^52 and rest
    // equals half; the even mantissa stays, giving 2^53. For 0x20000000000003 the mantissa 2^52 +
    // 1 is odd and goes up, giving 2^53 + 4. A set sticky puts the number above the midpoint, so
    // it goes up too.
    if (rest > half || (rest == half && (sticky || (mantissa & 1))))
        ++mantissa; // may reach 2^53, which is still exact
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(bits - 53));
}

// [+-] digits [. digits] [(e|E) [+-] digits], at least one digit before the exponent.
// Checked here; the value comes from a correctly rounded conversion.
double parseDecimal(const char16_t* p, const char16_t* end)
{
    // from_chars reads char, so each unit is narrowed into text once the grammar has accepted it.
    // The caller must pass at least one unit, since p[0] is read unchecked.
    size_t n = static_cast<size_t>(end - p);
    char small[64];
    std::string large;
    char* text = small;
    if (n > sizeof small) {
        large.resize(n);
        text = large.data();
    }

    size_t i = 0;
    bool negative = false;
    if (p[0] == u'+' || p[0] == u'-') {
        negative = p[0] == u'-';
        text[i] = static_cast<char>(p[0]);
        ++i;
    }
    size_t mantissaDigits = 0;
    // Decimal position of the first non-zero digit, to tell overflow from underflow.
    int64_t magnitude = 0;
    bool nonZero = false;
    for (; i < n && JSText::isDigit(p[i]); ++i) {
        text[i] = static_cast<char>(p[i]);
        ++mantissaDigits;
        // Leading zeros do not count: 0012 gives a magnitude of 2. Zeros between the point and the
        // first non-zero digit lower it, so 0.001 gives -2.
        if (nonZero || p[i] != u'0') {
            nonZero = true;
            ++magnitude;
        }
    }
    if (i < n && p[i] == u'.') {
        text[i++] = '.';
        for (; i < n && JSText::isDigit(p[i]); ++i) {
            text[i] = static_cast<char>(p[i]);
            ++mantissaDigits;
            if (!nonZero) {
                if (p[i] == u'0')
                    --magnitude;
                else
                    nonZero = true;
            }
        }
    }
    // Rejects a lone sign, a lone point and text such as e5; both 5. and .5 pass.
    if (mantissaDigits == 0)
        return notANumber;
    int64_t exponent = 0;
    if (i < n && (p[i] == u'e' || p[i] == u'E')) {
        text[i++] = 'e';
        bool negativeExponent = false;
        if (i < n && (p[i] == u'+' || p[i] == u'-')) {
            negativeExponent = p[i] == u'-';
            text[i] = static_cast<char>(p[i]);
            ++i;
        }
        size_t exponentDigits = 0;
        for (; i < n && JSText::isDigit(p[i]); ++i) {
            text[i] = static_cast<char>(p[i]);
            ++exponentDigits;
            // Stops growing at 1000000000, so a long run of exponent digits cannot overflow the
            // integer.
            if (exponent < 1000000000)
                exponent = exponent * 10 + (p[i] - u'0');
        }
        if (exponentDigits == 0)
            return notANumber;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return notANumber;

    // from_chars accepts a leading minus but no leading plus.
    const char* first = text[0] == '+' ? text + 1 : text;
    double value = 0;
    auto result = std::from_chars(first, text + n, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars does not tell which end of the range was passed, so the order of the number
        // decides: 1e400 has 1 + 400 and becomes infinity, 1e-400 has 1 - 400 and becomes zero.
        // The sign is kept, so -1e-400 is -0.
        bool overflow = nonZero && magnitude + exponent > 0;
        value = overflow ? infinity : 0.0;
        return negative ? -value : value;
    }
    if (result.ec != std::errc() || result.ptr != text + n)
        return notANumber;
    return value;
}

JSString indexKey(size_t i)
{
    // Room for the 20 digits of the largest 64-bit index; to_chars writes no terminator, so the
    // length comes from the end it returns.
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, i).ptr;
    return JSString(std::string_view(buf, static_cast<size_t>(end - buf)));
}

} // namespace

double JSValue::stringToNumber(const JSString& text)
{
    const char16_t* p = text.data();
    const char16_t* end = p + text.length();
    while (p < end && JSText::isSpace(*p))
        ++p;
    while (end > p && JSText::isSpace(end[-1]))
        --end;
    // Text that is empty or all space is 0, not NaN; returning here also meets parseDecimal's need
    // for at least one unit.
    if (p == end)
        return 0;
    if (equalsASCII(p, end, "Infinity") || equalsASCII(p, end, "+Infinity"))
        return infinity;
    if (equalsASCII(p, end, "-Infinity"))
        return -infinity;
    // A prefix allows no sign and needs a unit after it. A bare 0x or -0x10 goes to parseDecimal,
    // which stops at the letter and gives NaN.
    if (end - p > 2 && p[0] == u'0') {
        switch (p[1]) {
        case u'x':
        case u'X':
            return parsePowerOfTwoRadix(p + 2, end, 4);
        case u'o':
        case u'O':
            return parsePowerOfTwoRadix(p + 2, end, 3);
        case u'b':
        case u'B':
            return parsePowerOfTwoRadix(p + 2, end, 1);
        default:
            break;
        }
    }
    return parseDecimal(p, end);
}

double JSValue::toNumber() const
{
    switch (m_kind) {
    case Kind::Bool:
        return m_bool ? 1 : 0;
    case Kind::Number:
        return m_number;
    case Kind::String:
        return stringToNumber(m_string);
    case Kind::Array:
        return stringToNumber(jsString());
    case Kind::Object: // "[object Object]"
    case Kind::Undefined:
        return notANumber;
    case Kind::Null:
        return 0;
    }
    return notANumber;
}

JSValue JSValue::property(const JSString& key) const
{
    if (isNullish()) {
        std::u16string message = isNull() ? u"Cannot read properties of null (reading '"
                                          : u"Cannot read properties of undefined (reading '";
        JSString::appendWellFormed(key.view(), message);
        message += u"')";
        throw JSError(JSString(message));
    }
    return (*this)[key];
}

JSValue JSValue::optionalProperty(const JSString& key) const
{
    if (isNullish())
        return {};
    return (*this)[key];
}

bool JSValue::strictEquals(const JSValue& other) const
{
    // Holds even for a value compared with itself, so this cannot tell whether two arrays have the
    // same content.
    if (m_kind == Kind::Array || m_kind == Kind::Object)
        return false; // values have no identity
    if (m_kind == Kind::Number)
        return other.m_kind == Kind::Number && m_number == other.m_number; // NaN is unequal
    return *this == other;
}

bool JSValue::sameValueZero(const JSValue& other) const
{
    // NaN differs from itself in strictEquals, so the pair must be caught before that call; 0 and
    // -0 are already equal there.
    if (m_kind == Kind::Number && other.m_kind == Kind::Number && std::isnan(m_number) &&
        std::isnan(other.m_number))
        return true;
    return strictEquals(other);
}

JSObject JSValue::toObjectForRest() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Number:
        return {};
    case Kind::String: {
        JSObject out;
        // One member per UTF-16 unit: "ab" becomes {"0": "a", "1": "b"}, and a surrogate pair is
        // split over two keys.
        for (size_t i = 0; i < m_string.length(); ++i)
            out.set(indexKey(i), JSValue(JSString(m_string.data() + i, 1)));
        return out;
    }
    case Kind::Array: {
        JSObject out;
        for (size_t i = 0; i < m_array.size(); ++i)
            out.set(indexKey(i), m_array[i]);
        return out;
    }
    case Kind::Object:
        return m_object;
    case Kind::Null:
        throw JSError("Cannot destructure 'null' as it is null.");
    case Kind::Undefined:
        throw JSError("Cannot destructure 'undefined' as it is undefined.");
    }
    return {};
}

std::vector<JSValue> jsUnique(const std::vector<JSValue>& values)
{
    // SameValueZero by kind: strings and numbers through hash sets (NaN is one value, -0 is 0),
    // everything else by a scan over the few others kept, so long lists of paths stay linear.
    std::vector<JSValue> out;
    out.reserve(values.size());
    std::unordered_set<JSString> strings;
    std::unordered_set<double> numbers;
    bool sawNaN = false;
    std::vector<size_t> others;
    for (const auto& v : values) {
        bool fresh;
        // The sets only decide whether v is new; out receives the original value, so -0 followed
        // by 0 leaves -0. Separate sets keep the number 1 and the string "1" apart.
        if (const JSString* text = v.stringValue()) {
            fresh = strings.insert(*text).second;
        } else if (v.isNumber()) {
            const double number = *v.numberValue();
            // NaN is unequal to itself, so the set would accept each one as new; the flag takes
            // its place.
            if (std::isnan(number)) {
                fresh = !sawNaN;
                sawNaN = true;
            } else {
                fresh = numbers.insert(number == 0 ? 0.0 : number).second;
            }
        } else {
            fresh = true;
            for (size_t index : others) {
                if (out[index].sameValueZero(v)) {
                    fresh = false;
                    break;
                }
            }
            // out.size() is the position v is about to take, so this must run before the push_back
            // below.
            if (fresh) others.push_back(out.size());
        }
        if (fresh) out.push_back(v);
    }
    return out;
}

double jsMax(const std::vector<double>& values)
{
    double best = -infinity;
    for (double v : values) {
        // Must precede the comparison, which is false for NaN and would pass over it.
        if (std::isnan(v))
            return notANumber;
        // -0 and 0 compare equal, so the sign is tested as well: a 0 replaces a best of -0, while
        // 0 followed by -0 stays 0.
        if (v > best || (v == 0 && best == 0 && std::signbit(best)))
            best = v;
    }
    return best;
}

} // namespace pemblit
