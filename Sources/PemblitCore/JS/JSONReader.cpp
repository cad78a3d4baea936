#include "PemblitCore/JS/JSON.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pemblit {

JSONSyntaxError::JSONSyntaxError(int64_t position)
    : JSError("Invalid JSON at position " + std::to_string(position)), position(position) {}

namespace {

template <class Char> inline bool isJSONSpace(Char u) {
    return u == 0x20 || u == 0x0A || u == 0x0D || u == 0x09;
}
template <class Char> inline bool isDigit(Char u) {
    return u >= u'0' && u <= u'9';
}

template <class Char> int hexValue(Char u) {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

constexpr uint64_t powersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of eight decimal digits held one per byte, the most significant lowest.
inline uint64_t eightDigits(uint64_t v) {
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
            (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
           32;
}

constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Repeated short keys ("id", "type", …) share one string: fewer allocations, and the
// string's cached hash is computed once for all objects that use the key. Keys read from
// UTF-8 are cached only when they are ASCII, so a byte is a unit.
class KeyCache {
public:
    static constexpr size_t maxLength = 32;

    template <class Char> JSString get(const Char* units, size_t length) {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            h = (h ^ static_cast<char16_t>(units[i])) * 16777619u;
        JSString& slot = m_slots[(h ^ (h >> 15)) & (slotCount - 1)];
        if (slot.length() == length && same(slot.data(), units, length)) return slot;
        slot = JSString::build(length, [&](char16_t* out) {
            for (size_t i = 0; i < length; ++i)
                out[i] = static_cast<char16_t>(units[i]);
            return length;
        });
        return slot;
    }

private:
    static bool same(const char16_t* a, const char16_t* b, size_t n) {
        return std::memcmp(a, b, n * sizeof(char16_t)) == 0;
    }
    static bool same(const char16_t* a, const unsigned char* b, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    static constexpr size_t slotCount = 256;
    JSString m_slots[slotCount];
};

// Widens ASCII bytes to units.
void widen(const unsigned char* s, size_t n, char16_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(x, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(x, zero));
    }
#endif
    for (; i < n; ++i)
        out[i] = s[i];
}

// The reader, over UTF-16 units (Char = char16_t) or straight over UTF-8 bytes (Char =
// unsigned char). Outside strings JSON is ASCII, so the byte reader only decodes the text of
// strings. Every failure is at an ASCII byte or at the end, where no ill-formed sequence can
// be cut, so the UTF-16 position of a failure is the decoded length of the bytes before it.
template <class Char> class Parser {
public:
    static constexpr bool isUTF8 = sizeof(Char) == 1;

    Parser(const Char* text, size_t length) : m_text(text), m_length(length) {
        // Sharing keys pays for the cache only in texts with many objects.
        if (m_length >= 4096) {
            m_keyCache = std::make_unique<KeyCache>();
            m_valueCache = std::make_unique<KeyCache>();
        }
    }

    JSValue parse() {
        skipSpace();
        value();
        skipSpace();
        if (m_pos != m_length) fail(m_pos);
        return std::move(m_result);
    }

private:
    struct Frame {
        bool isObject;
        uint32_t base; // where its members start on m_entries, or its elements on m_values
    };

    [[noreturn]] void fail(size_t at) const {
        if constexpr (isUTF8) {
            std::u16string units(at, u'\0');
            throw JSONSyntaxError(static_cast<int64_t>(
                JSString::decodeUTF8(reinterpret_cast<const char*>(m_text), at, units.data())));
        } else {
            throw JSONSyntaxError(static_cast<int64_t>(at));
        }
    }

    void skipSpace() {
        while (m_pos < m_length && isJSONSpace(m_text[m_pos]))
            ++m_pos;
    }

    // Stores a complete value where it belongs: the pending member, the next element, or the result.
    template <class T> void put(T&& v) {
        if (m_frames.empty())
            m_result = JSValue(std::forward<T>(v));
        else if (m_frames.back().isObject)
            m_entries.back().value = JSValue(std::forward<T>(v));
        else
            m_values.emplace_back(std::forward<T>(v));
    }

    // One value; nested arrays and objects are read with an explicit stack, so the
    // machine stack stays flat whatever the nesting.
    void value() {
        for (;;) {
            // Read the start of a value at m_pos (white space already skipped).
            if (m_pos >= m_length) fail(m_length);
            char16_t u = m_text[m_pos];
            if (u == u'[' || u == u'{') {
                if (m_frames.size() >= static_cast<size_t>(JSON::maxDepth)) fail(m_pos);
                ++m_pos;
                skipSpace();
                bool isObject = u == u'{';
                if (m_pos < m_length && m_text[m_pos] == (isObject ? u'}' : u']')) {
                    ++m_pos;
                    if (isObject)
                        put(JSObject());
                    else
                        put(JSArray());
                } else {
                    m_frames.push_back(
                        {isObject, static_cast<uint32_t>(isObject ? m_entries.size() : m_values.size())});
                    if (isObject)
                        memberKey();
                    else if (m_pos >= m_length)
                        fail(m_length);
                    continue;
                }
            } else {
                scalar(u);
            }

            // A complete value: go on in the enclosing container, closing containers as they end.
            for (;;) {
                if (m_frames.empty()) return;
                bool isObject = m_frames.back().isObject;
                skipSpace();
                if (m_pos >= m_length) fail(m_length);
                char16_t next = m_text[m_pos];
                if (next == u',') {
                    ++m_pos;
                    if (isObject)
                        memberKey();
                    else
                        skipSpace();
                    break;
                }
                if (next != (isObject ? u'}' : u']')) fail(m_pos);
                ++m_pos;
                uint32_t base = m_frames.back().base;
                m_frames.pop_back();
                if (isObject)
                    put(closeObject(base));
                else
                    put(closeArray(base));
            }
        }
    }

    // Reads `"key" :` as a pending member and leaves the position at the member's value.
    void memberKey() {
        skipSpace();
        if (m_pos >= m_length) fail(m_length);
        if (m_text[m_pos] != u'"') fail(m_pos);
        m_entries.emplace_back().key = string(true);
        skipSpace();
        if (m_pos >= m_length) fail(m_length);
        if (m_text[m_pos] != u':') fail(m_pos);
        ++m_pos;
        skipSpace();
    }

    JSArray closeArray(uint32_t base) {
        auto first = m_values.begin() + base;
        std::vector<JSValue> elements(std::make_move_iterator(first),
                                      std::make_move_iterator(m_values.end()));
        m_values.erase(first, m_values.end());
        return JSArray(std::move(elements));
    }

    JSObject closeObject(uint32_t base) {
        auto first = m_entries.begin() + base;
        std::vector<JSObjectEntry> members(std::make_move_iterator(first),
                                           std::make_move_iterator(m_entries.end()));
        m_entries.erase(first, m_entries.end());
        return JSObject::fromEntries(std::move(members));
    }

    void scalar(char16_t u) {
        switch (u) {
        case u'"':
            put(string(false));
            return;
        case u't':
            literal(u"true");
            put(true);
            return;
        case u'f':
            literal(u"false");
            put(false);
            return;
        case u'n':
            literal(u"null");
            put(nullptr);
            return;
        default:
            if (u == u'-' || isDigit(u)) {
                put(number());
                return;
            }
            fail(m_pos);
        }
    }

    void literal(std::u16string_view word) {
        if (m_length - m_pos < word.size()) fail(m_pos);
        for (size_t i = 0; i < word.size(); ++i)
            if (m_text[m_pos + i] != word[i]) fail(m_pos);
        m_pos += word.size();
    }

    // Index of the first unit at or after `from` that is a quotation mark, a backslash or a
    // control unit; m_length when there is none. For bytes, `nonASCII` is set when a byte
    // before that index is not ASCII.
    size_t findSpecial(size_t from, bool& nonASCII) const {
        size_t i = from;
#if defined(__SSE2__)
        if constexpr (isUTF8) {
            const __m128i quote = _mm_set1_epi8(0x22);
            const __m128i backslash = _mm_set1_epi8(0x5C);
            const __m128i controlMax = _mm_set1_epi8(0x1F);
            const __m128i zero = _mm_setzero_si128();
            unsigned high = 0;
            while (i + 16 <= m_length) {
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_text + i));
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                 _mm_cmpeq_epi8(_mm_subs_epu8(x, controlMax), zero));
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
                unsigned top = static_cast<unsigned>(_mm_movemask_epi8(x));
                if (mask != 0) {
                    unsigned at = static_cast<unsigned>(__builtin_ctz(mask));
                    high |= top & ((1u << at) - 1);
                    if (high) nonASCII = true;
                    return i + at;
                }
                high |= top;
                i += 16;
            }
            if (high) nonASCII = true;
        } else {
            const __m128i quote = _mm_set1_epi16(0x22);
            const __m128i backslash = _mm_set1_epi16(0x5C);
            const __m128i controlMax = _mm_set1_epi16(0x1F);
            const __m128i zero = _mm_setzero_si128();
            while (i + 8 <= m_length) {
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_text + i));
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, backslash)),
                                 _mm_cmpeq_epi16(_mm_subs_epu16(x, controlMax), zero));
                int mask = _mm_movemask_epi8(hit);
                if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
                i += 8;
            }
        }
#endif
        for (; i < m_length; ++i) {
            Char u = m_text[i];
            if (u == u'"' || u == u'\\' || u < 0x20) return i;
            if constexpr (isUTF8) {
                if (u >= 0x80) nonASCII = true;
            }
        }
        return m_length;
    }

    // The scratch buffer of strings with escapes is written through a pointer; room() makes
    // space for n more units ahead of a write and gives the (possibly moved) write position.
    char16_t* room(char16_t* o, size_t n) {
        if (static_cast<size_t>(m_scratchEnd - o) >= n) return o;
        return grow(o, n);
    }
    [[gnu::noinline]] char16_t* grow(char16_t* o, size_t n) {
        size_t used = static_cast<size_t>(o - m_scratch.data());
        m_scratch.resize(std::max(m_scratch.size() * 2, used + n + 256));
        m_scratchEnd = m_scratch.data() + m_scratch.size();
        return m_scratch.data() + used;
    }

    // Writes the text of [from, to), which holds no escape, at o.
    char16_t* copyRun(size_t from, size_t to, bool nonASCII, char16_t* o) {
        size_t n = to - from;
        o = room(o, n);
        if constexpr (isUTF8) {
            if (nonASCII)
                return o + JSString::decodeUTF8(reinterpret_cast<const char*>(m_text + from), n, o);
            widen(m_text + from, n, o);
        } else {
            std::memcpy(o, m_text + from, n * sizeof(char16_t));
        }
        return o + n;
    }

    // Copies the units from `at` up to the next special unit to o, a block at a time (escaped
    // text has short runs, where a call per run would cost more than the copy).
    char16_t* copyToSpecial(size_t& at, char16_t* o) {
#if defined(__SSE2__)
        if constexpr (isUTF8) {
            const __m128i quote = _mm_set1_epi8(0x22);
            const __m128i backslash = _mm_set1_epi8(0x5C);
            const __m128i controlMax = _mm_set1_epi8(0x1F);
            const __m128i zero = _mm_setzero_si128();
            while (at + 16 <= m_length) {
                o = room(o, 16);
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_text + at));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(x, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(x, zero));
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                 _mm_cmpeq_epi8(_mm_subs_epu8(x, controlMax), zero));
                unsigned special = static_cast<unsigned>(_mm_movemask_epi8(hit));
                unsigned stop = special | static_cast<unsigned>(_mm_movemask_epi8(x));
                if (stop == 0) {
                    at += 16;
                    o += 16;
                    continue;
                }
                unsigned k = static_cast<unsigned>(__builtin_ctz(stop));
                at += k;
                o += k;
                if (special & (1u << k)) return o;
                break; // non-ASCII: decoded below
            }
        } else {
            const __m128i quote = _mm_set1_epi16(0x22);
            const __m128i backslash = _mm_set1_epi16(0x5C);
            const __m128i controlMax = _mm_set1_epi16(0x1F);
            const __m128i zero = _mm_setzero_si128();
            while (at + 8 <= m_length) {
                o = room(o, 8);
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_text + at));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, backslash)),
                                 _mm_cmpeq_epi16(_mm_subs_epu16(x, controlMax), zero));
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
                if (mask != 0) {
                    unsigned k = static_cast<unsigned>(__builtin_ctz(mask)) / 2;
                    at += k;
                    return o + k;
                }
                at += 8;
                o += 8;
            }
        }
#endif
        bool nonASCII = false;
        size_t run = findSpecial(at, nonASCII);
        o = copyRun(at, run, nonASCII, o);
        at = run;
        return o;
    }

    // At the opening quotation mark; leaves the position past the closing one.
    JSString string(bool isKey) {
        size_t start = ++m_pos;
        bool nonASCII = false;
        size_t at = findSpecial(start, nonASCII);
        if (at < m_length && m_text[at] == u'"') {
            m_pos = at + 1;
            size_t length = at - start;
            if (m_keyCache && length <= (isKey ? KeyCache::maxLength : maxSharedValue) && !nonASCII)
                return (isKey ? m_keyCache : m_valueCache)->get(m_text + start, length);
            if constexpr (isUTF8) {
                const Char* s = m_text + start;
                if (!nonASCII)
                    return JSString::build(length, [&](char16_t* out) {
                        widen(s, length, out);
                        return length;
                    });
                return JSString::build(length, [&](char16_t* out) {
                    return JSString::decodeUTF8(reinterpret_cast<const char*>(s), length, out);
                });
            } else {
                return JSString(m_text + start, length);
            }
        }
        // Escapes (or an error): gather the units in the scratch buffer.
        char16_t* o = copyRun(start, at, nonASCII, m_scratch.data());
        for (;;) {
            if (at >= m_length) fail(m_length);
            char16_t u = m_text[at];
            if (u == u'"') {
                m_pos = at + 1;
                return JSString(m_scratch.data(), static_cast<size_t>(o - m_scratch.data()));
            }
            if (u < 0x20) fail(at);
            // A backslash.
            if (at + 1 >= m_length) fail(m_length);
            char16_t e = m_text[at + 1];
            char16_t decoded;
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                decoded = e;
                break;
            case u'b':
                decoded = 0x08;
                break;
            case u'f':
                decoded = 0x0C;
                break;
            case u'n':
                decoded = 0x0A;
                break;
            case u'r':
                decoded = 0x0D;
                break;
            case u't':
                decoded = 0x09;
                break;
            case u'u': {
                // Fewer than four units left, or a non-digit among them, fail alike at the u;
                // a byte that is not a digit is one too, so bytes need no unit count here.
                if (m_length - (at + 2) < 4) fail(at + 1);
                unsigned unit = 0;
                for (size_t k = 0; k < 4; ++k) {
                    int v = hexValue(m_text[at + 2 + k]);
                    if (v < 0) fail(at + 1);
                    unit = unit * 16 + static_cast<unsigned>(v);
                }
                decoded = static_cast<char16_t>(unit);
                at += 4;
                break;
            }
            default:
                fail(at + 1);
            }
            o = room(o, 1);
            *o++ = decoded;
            at += 2;
            o = copyToSpecial(at, o);
        }
    }

    // Consumes ASCII digits into the mantissa (which wraps past 19 digits; the caller then
    // takes the slow path); gives how many.
    size_t digits(uint64_t& mantissa) {
        size_t start = m_pos;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Eight units at a time: a byte per unit in a word, the first one lowest.
        while (m_length - m_pos >= 8) {
            uint64_t word;
            if constexpr (isUTF8) {
                std::memcpy(&word, m_text + m_pos, 8);
            } else {
                // Units above 0xFF saturate to bytes that are not digits.
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_text + m_pos));
                word = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(x, x)));
            }
            // Digits become 0 to 9; a byte is flagged when it is 10 or more. A carry out of a
            // flagged byte only reaches later bytes, so the first flag is always right.
            uint64_t values = word ^ 0x3030303030303030ull;
            uint64_t flags = (values | (values + 0x7676767676767676ull)) & 0x8080808080808080ull;
            unsigned count = flags ? static_cast<unsigned>(__builtin_ctzll(flags)) / 8 : 8;
            if (count == 0) break;
            mantissa = mantissa * powersOfTen[count] + eightDigits(values << (64 - 8 * count));
            m_pos += count;
            if (count < 8) return m_pos - start;
        }
#endif
        while (m_pos < m_length && isDigit(m_text[m_pos])) {
            mantissa = mantissa * 10 + static_cast<unsigned>(m_text[m_pos] - u'0');
            ++m_pos;
        }
        return m_pos - start;
    }

    double number() {
        size_t start = m_pos;
        bool negative = m_text[m_pos] == u'-';
        if (negative) ++m_pos;
        if (m_pos >= m_length) fail(m_length);
        uint64_t mantissa = 0;
        size_t intStart = m_pos;
        if (m_text[m_pos] == u'0')
            ++m_pos;
        else if (digits(mantissa) == 0)
            fail(m_pos);
        size_t intEnd = m_pos;
        size_t fracStart = 0, fracEnd = 0;
        if (m_pos < m_length && m_text[m_pos] == u'.') {
            ++m_pos;
            fracStart = m_pos;
            if (digits(mantissa) == 0) fail(m_pos);
            fracEnd = m_pos;
        }
        int64_t exponent = 0;
        if (m_pos < m_length && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            ++m_pos;
            bool exponentNegative = false;
            if (m_pos < m_length && (m_text[m_pos] == u'+' || m_text[m_pos] == u'-'))
                exponentNegative = m_text[m_pos++] == u'-';
            size_t expStart = m_pos;
            while (m_pos < m_length && isDigit(m_text[m_pos]))
                ++m_pos;
            if (m_pos == expStart) fail(m_pos);
            for (size_t i = expStart; i < m_pos; ++i)
                exponent = std::min<int64_t>(exponent * 10 + (m_text[i] - u'0'), 1000000000);
            if (exponentNegative) exponent = -exponent;
        }

        // Exact fast path: a mantissa below 2^53 scaled by an exactly representable power of
        // ten is correctly rounded by one multiplication or division.
        size_t intDigits = intEnd - intStart, fracDigits = fracEnd - fracStart;
        if (intDigits + fracDigits <= 19) {
            int64_t scale = exponent - static_cast<int64_t>(fracDigits);
            if (mantissa <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
                double d = static_cast<double>(mantissa);
                d = scale >= 0 ? d * exactPowersOfTen[scale] : d / exactPowersOfTen[-scale];
                return negative ? -d : d;
            }
            if (mantissa == 0) return negative ? -0.0 : 0.0;
        }
        return convertSlow(start, negative, intStart, intEnd, fracStart, fracEnd, exponent);
    }

    double convertSlow(size_t start, bool negative, size_t intStart, size_t intEnd, size_t fracStart,
                       size_t fracEnd, int64_t exponent) {
        const char* first;
        const char* last;
        if constexpr (isUTF8) {
            first = reinterpret_cast<const char*>(m_text + start);
            last = reinterpret_cast<const char*>(m_text + m_pos);
        } else {
            m_numberText.resize(m_pos - start);
            for (size_t i = start; i < m_pos; ++i)
                m_numberText[i - start] = static_cast<char>(m_text[i]);
            first = m_numberText.data();
            last = first + m_numberText.size();
        }
        double d = 0;
        auto result = std::from_chars(first, last, d);
        if (result.ec == std::errc::result_out_of_range) {
            // Beyond the double range: the decimal magnitude decides between infinity and zero.
            int64_t magnitude = 0;
            bool found = false;
            for (size_t i = intStart; i < intEnd && !found; ++i) {
                if (m_text[i] != u'0') {
                    magnitude = static_cast<int64_t>(intEnd - i);
                    found = true;
                }
            }
            for (size_t i = fracStart; i < fracEnd && !found; ++i) {
                if (m_text[i] != u'0') {
                    magnitude = -static_cast<int64_t>(i - fracStart);
                    found = true;
                }
            }
            d = found && magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
            return negative ? -d : d;
        }
        return d;
    }

    const Char* m_text;
    size_t m_length;
    size_t m_pos = 0;
    JSValue m_result;
    std::vector<Frame> m_frames;
    std::vector<JSValue> m_values;
    std::vector<JSObjectEntry> m_entries;
    std::u16string m_scratch;
    char16_t* m_scratchEnd = m_scratch.data();
    std::string m_numberText;
    std::unique_ptr<KeyCache> m_keyCache;
    // Short values repeat too ("done", "closeUp", file names); longer ones rarely do.
    static constexpr size_t maxSharedValue = 16;
    std::unique_ptr<KeyCache> m_valueCache;
};

} // namespace

JSValue JSON::parse(const JSString& text) {
    Parser<char16_t> parser(text.data(), text.length());
    return parser.parse();
}

JSValue JSON::parseUTF8(const void* bytes, size_t count) {
    Parser<unsigned char> parser(static_cast<const unsigned char*>(bytes), count);
    return parser.parse();
}

} // namespace pemblit
