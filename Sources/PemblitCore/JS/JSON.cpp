/*
 * Reads JSON text into JSValue and writes JSValue back as JSON, both with an explicit stack in
 * place of recursion. Parser is one template for UTF-16 units and UTF-8 bytes: it walks the text
 * with a single position, gathers the contents of open containers on two shared vectors, and
 * throws JSONSyntaxError at the first error. Writer walks a value and sends the pieces to a sink,
 * UnitSink or ByteSink, which settles encoding and escaping. The parse and write functions at the
 * end set up a parser, or a sink and its writer, for one call.
 */
#include "PemblitCore/JS/JSON.h"

#include "PemblitCore/JS/JSNumber.h"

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

const char16_t* JSON::hex() {
    static constexpr char16_t digits[17] = u"0123456789abcdef";
    return digits;
}

namespace {

// MARK: Reading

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

// Indexed by the number of digits taken in one step of digits: three digits multiply the mantissa
// by powersOfTen[3] = 1000 before they are added.
constexpr uint64_t powersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of eight decimal digits held one per byte, the most significant lowest.
inline uint64_t eightDigits(uint64_t v) {
    // Takes digit values 0 to 9, not ASCII characters. After this step bytes 0, 2, 4 and 6 hold
    // two-digit numbers: 12345678 gives 12, 34, 56 and 78. The products below add up 12 × 1000000
    // + 56 × 100 and 34 × 10000 + 78 in the upper half of the word, and the shift brings the sum
    // down.
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
            (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
           32;
}

// 1e22 is the last power of ten that a double holds exactly, which is why number limits its fast
// path to scales from -22 to 22.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Repeated short keys ("id", "type", …) share one string: fewer allocations, and the
// string's cached hash is computed once for all objects that use the key. Keys read from
// UTF-8 are cached only when they are ASCII, so a byte is a unit.
class KeyCache {
public:
    static constexpr size_t maxLength = 32;

    // The hash picks one slot, and a string that is not there replaces whatever the slot held. A
    // collision therefore costs a new string but never gives a wrong one, because length and units
    // are compared before a hit. The length is tested first, which keeps same from reading past
    // the stored string.
    template <class Char> JSString get(const Char* units, size_t length) {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            h = (h ^ static_cast<char16_t>(units[i])) * 16777619u;
        // slotCount must stay a power of two, or the mask would leave some slots out.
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
    // Interleaving with zero bytes turns each byte into a unit of the same value: the low half of
    // the block gives units 0 to 7, the high half 8 to 15. The scalar loop does the rest. Right
    // for ASCII alone, as a byte of a longer UTF-8 sequence would become a unit of its own.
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
            // Both caches are made together, so string tests m_keyCache alone to know that either
            // exists.
            m_keyCache = std::make_unique<KeyCache>();
            m_valueCache = std::make_unique<KeyCache>();
        }
    }

    // Serves one document per parser: the result is moved out and m_pos is not reset. White space
    // may surround the value, but anything else after it fails, as the 1 does in 01, because
    // number stops after a leading zero.
    JSValue parse() {
        skipSpace();
        value();
        skipSpace();
        if (m_pos != m_length) fail(m_pos);
        return std::move(m_result);
    }

private:
    // An open container. base is an index and not an iterator, since the shared vectors may
    // reallocate while the container is being read.
    struct Frame {
        bool isObject;
        uint32_t base; // where its members start on m_entries, or its elements on m_values
    };

    [[noreturn]] void fail(size_t at) const {
        // Decodes the text before the failure just to count its units. In the bytes of ["é"x] the
        // x is byte 5 but unit 4, and 4 is reported, as the UTF-16 reader would. A buffer of as
        // many units as bytes is enough, since no UTF-8 sequence decodes to more units than it has
        // bytes.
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
        // In an object the pending member is the last entry. A nested object has taken its own
        // members off m_entries by the time it is stored, which leaves the parent's member at the
        // back again.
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
        // Each pass of the outer loop reads the start of one value. The inner loop runs after a
        // complete value and either takes a comma and goes back out, or closes containers. In
        // [[1],2] the first ] closes the inner array, and the comma after it leads to the 2.
        for (;;) {
            // Read the start of a value at m_pos (white space already skipped).
            if (m_pos >= m_length) fail(m_length);
            char16_t u = m_text[m_pos];
            if (u == u'[' || u == u'{') {
                // Counts open containers, so a bracket fails when maxDepth of them are already
                // open, even if it would begin an empty one.
                if (m_frames.size() >= static_cast<size_t>(JSON::maxDepth)) fail(m_pos);
                ++m_pos;
                skipSpace();
                bool isObject = u == u'{';
                // Empty containers are finished here, without a frame. After a comma there is no
                // such test, so [1,] and {"a":1,} fail at the closing bracket.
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
                // base is copied out and the frame popped before put, because put stores into
                // whatever frame is on top: this must be the parent by then, or the container
                // would be added to itself.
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
        // string leaves m_entries alone, so the new entry stays the last one; put fills in its
        // value later.
        m_entries.emplace_back().key = string(true);
        skipSpace();
        if (m_pos >= m_length) fail(m_length);
        if (m_text[m_pos] != u':') fail(m_pos);
        ++m_pos;
        skipSpace();
    }

    JSArray closeArray(uint32_t base) {
        // For [1,[2,3]] m_values holds 1, 2, 3 when the inner array closes with base 1. The 2 and
        // 3 move into the new array, the vector is cut back to the 1, and put then adds the array
        // after it.
        auto first = m_values.begin() + base;
        std::vector<JSValue> elements(std::make_move_iterator(first),
                                      std::make_move_iterator(m_values.end()));
        m_values.erase(first, m_values.end());
        return JSArray(std::move(elements));
    }

    JSObject closeObject(uint32_t base) {
        // Works as closeArray does, on m_entries. Repeated keys are not looked for here:
        // fromEntries gets all members in text order.
        auto first = m_entries.begin() + base;
        std::vector<JSObjectEntry> members(std::make_move_iterator(first),
                                           std::make_move_iterator(m_entries.end()));
        m_entries.erase(first, m_entries.end());
        return JSObject::fromEntries(std::move(members));
    }

    void scalar(char16_t u) {
        // For bytes, u is a single byte, so a non-ASCII byte outside a string reaches the default
        // branch and fails there.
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
        // Fails at the first letter of the word, whichever letter differs. What follows the word
        // is not checked here: in truex the x is rejected by the caller, which expects a comma, a
        // bracket or the end.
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
                // Subtracting 0x1F with unsigned saturation leaves zero just for 0x00 to 0x1F, so
                // one comparison finds all control bytes. Bytes from 0x80 up match none of the
                // three tests; their top bits are gathered separately below.
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                 _mm_cmpeq_epi8(_mm_subs_epu8(x, controlMax), zero));
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
                unsigned top = static_cast<unsigned>(_mm_movemask_epi8(x));
                if (mask != 0) {
                    unsigned at = static_cast<unsigned>(__builtin_ctz(mask));
                    // Counts the bytes before the hit alone: with the hit at 3 the mask is binary
                    // 111. A non-ASCII byte after the closing quotation mark belongs to later text
                    // and must not send this string to the decoder.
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
                // The mask has two bits for each 16-bit unit, so the bit index is halved: a hit in
                // unit 3 sets bits 6 and 7, and 6 / 2 = 3.
                int mask = _mm_movemask_epi8(hit);
                if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
                i += 8;
            }
        }
#endif
        // Scans the tail shorter than a block, or everything without SSE2. In well-formed UTF-8
        // the bytes of a multi-byte sequence are all 0x80 or more, so none is taken for a
        // quotation mark or a backslash.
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
        // Kept as an offset because the resize may move the buffer; callers must go on with the
        // returned pointer. Doubling keeps such moves rare in a long string.
        size_t used = static_cast<size_t>(o - m_scratch.data());
        m_scratch.resize(std::max(m_scratch.size() * 2, used + n + 256));
        m_scratchEnd = m_scratch.data() + m_scratch.size();
        return m_scratch.data() + used;
    }

    // Writes the text of [from, to), which holds no escape, at o.
    char16_t* copyRun(size_t from, size_t to, bool nonASCII, char16_t* o) {
        // n units of room do for n bytes as well: an ASCII byte gives one unit, and a four-byte
        // sequence gives two.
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
                // The whole block is stored before it is known how much of it counts, hence room
                // for 16 even when the run stops sooner. o advances by the kept units alone, so
                // the surplus is overwritten by what comes next.
                o = room(o, 16);
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_text + at));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(x, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(x, zero));
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                 _mm_cmpeq_epi8(_mm_subs_epu8(x, controlMax), zero));
                unsigned special = static_cast<unsigned>(_mm_movemask_epi8(hit));
                // Two reasons to stop share one mask, and the lowest bit decides. In ab"é the stop
                // at 2 is special, so the run is over; in abé" it is not, so the code after the
                // loop decodes the rest. The bytes before the stop are ASCII, so decoding starts
                // at the first byte of a sequence.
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
        // Whichever way leads here, at ends on a quotation mark, a backslash, a control unit or
        // m_length, the cases that the loop in string tells apart.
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
            // get takes a byte for a unit, so a string with non-ASCII bytes must not be cached.
            // The UTF-16 reader never sets nonASCII, and there any short string qualifies.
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
        // From here at is the read position and o the write position; m_pos stays put until the
        // closing mark. The buffer is filled from its beginning for each such string and is larger
        // than the text, so the length comes from o and not from its size.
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
                // Skips the four hex digits; the 2 added after the switch covers the backslash and
                // the u.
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
            // 9 + 0x76 is 0x7F and 10 + 0x76 is 0x80, so the sum sets the top bit from 10 up. The
            // OR catches bytes whose top bit was already set and might be lost in the addition.
            uint64_t flags = (values | (values + 0x7676767676767676ull)) & 0x8080808080808080ull;
            unsigned count = flags ? static_cast<unsigned>(__builtin_ctzll(flags)) / 8 : 8;
            // Without this exit the shift below would be by 64 bits, which is undefined.
            if (count == 0) break;
            // The shift drops the bytes after the digits and puts zeros in front: 123 and then a
            // comma has count 3 and a shift of 40, so eightDigits sees 00000123 and the mantissa
            // becomes mantissa × 1000 + 123.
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
        // A leading zero stands alone, so in 012 the 1 is left for the caller to reject.
        if (m_text[m_pos] == u'0')
            ++m_pos;
        else if (digits(mantissa) == 0)
            fail(m_pos);
        size_t intEnd = m_pos;
        size_t fracStart = 0, fracEnd = 0;
        if (m_pos < m_length && m_text[m_pos] == u'.') {
            ++m_pos;
            fracStart = m_pos;
            // The mantissa goes on through the fraction: 12.5 gives 125, and the scale below takes
            // back one power of ten for each fraction digit.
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
            // The cap, applied at each step, keeps a long run of exponent digits from overflowing:
            // no product before it exceeds 10000000009.
            for (size_t i = expStart; i < m_pos; ++i)
                exponent = std::min<int64_t>(exponent * 10 + (m_text[i] - u'0'), 1000000000);
            if (exponentNegative) exponent = -exponent;
        }

        // Exact fast path: a mantissa below 2^53 scaled by an exactly representable power of
        // ten is correctly rounded by one multiplication or division.
        size_t intDigits = intEnd - intStart, fracDigits = fracEnd - fracStart;
        // Nineteen digits fit in 64 bits, so the mantissa has not wrapped. 12.5e1 has mantissa
        // 125, one fraction digit and exponent 1, hence scale 0 and the result 125. 0.3 is
        // computed as 3 / 10 and rounded once; multiplying by 0.1 would bring in the error of 0.1
        // itself.
        if (intDigits + fracDigits <= 19) {
            int64_t scale = exponent - static_cast<int64_t>(fracDigits);
            if (mantissa <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
                double d = static_cast<double>(mantissa);
                d = scale >= 0 ? d * exactPowersOfTen[scale] : d / exactPowersOfTen[-scale];
                return negative ? -d : d;
            }
            // Settles zeros with an exponent out of the table's range, such as 0e999, and keeps
            // the sign of -0e999.
            if (mantissa == 0) return negative ? -0.0 : 0.0;
        }
        return convertSlow(start, negative, intStart, intEnd, fracStart, fracEnd, exponent);
    }

    double convertSlow(size_t start, bool negative, size_t intStart, size_t intEnd, size_t fracStart,
                       size_t fracEnd, int64_t exponent) {
        // Hands the text of the number to std::from_chars, which rounds correctly however many
        // digits there are. number has checked the syntax, so the text is ASCII: bytes are passed
        // in place, units are narrowed into m_numberText first. The text includes the sign, so a
        // result in range is returned without applying negative.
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
            // Finds the place of the first non-zero digit relative to the decimal point. 1e400 has
            // magnitude 1, and 1 + 400 is positive, so infinity; 0.001e-400 has magnitude -2, and
            // -2 - 400 is negative, so zero.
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
    // Must be declared after m_scratch, whose pointer it takes, because members are initialised in
    // declaration order. Both start at the same place, so the first request for units goes through
    // grow, which sets it anew.
    char16_t* m_scratchEnd = m_scratch.data();
    std::string m_numberText;
    std::unique_ptr<KeyCache> m_keyCache;
    // Short values repeat too ("done", "closeUp", file names); longer ones rarely do.
    static constexpr size_t maxSharedValue = 16;
    std::unique_ptr<KeyCache> m_valueCache;
};

// MARK: Writing

// The writer appends to one of two buffers: UTF-16 units, or UTF-8 bytes (the helper's
// output path, which never holds a lone surrogate because those are escaped).
struct UnitSink {
    std::u16string& out;

    void put(char16_t u) { out.push_back(u); }
    void ascii(const char* s, size_t n) {
        size_t at = out.size();
        out.resize(at + n);
        char16_t* d = out.data() + at;
        for (size_t i = 0; i < n; ++i)
            d[i] = static_cast<char16_t>(s[i]);
    }
    void units(const char16_t* s, size_t n) { out.append(s, n); }
    void number(double x) { JSNumber::append(x, out); }
    void quote(const char16_t* s, size_t n);
};

struct ByteSink {
    std::string& out;
    // Holds the digits of one number on their way to bytes; number clears it before each use.
    std::u16string& scratch;

    void put(char16_t u) { out.push_back(static_cast<char>(u)); } // ASCII only
    void ascii(const char* s, size_t n) { out.append(s, n); }
    void units(const char16_t* s, size_t n) // ASCII only (indentation)
    {
        for (size_t i = 0; i < n; ++i)
            out.push_back(static_cast<char>(s[i]));
    }
    void number(double x) {
        scratch.clear();
        JSNumber::append(x, scratch);
        units(scratch.data(), scratch.size());
    }
    void quote(const char16_t* s, size_t n);
};

inline void escapeUnit(char16_t unit, char* out6) {
    const char16_t* h = JSON::hex();
    out6[0] = '\\';
    out6[1] = 'u';
    out6[2] = static_cast<char>(h[(unit >> 12) & 0xF]);
    out6[3] = static_cast<char>(h[(unit >> 8) & 0xF]);
    out6[4] = static_cast<char>(h[(unit >> 4) & 0xF]);
    out6[5] = static_cast<char>(h[unit & 0xF]);
}

// The text of an ASCII unit that the literal writes escaped, or nullptr.
inline size_t shortEscape(char16_t u, char* out) {
    // The result is the number of characters written, 2 or 6, so out needs room for six. A control
    // unit without a letter of its own, such as 0x01, takes the default branch.
    char c;
    switch (u) {
    case 0x08:
        c = 'b';
        break;
    case 0x09:
        c = 't';
        break;
    case 0x0A:
        c = 'n';
        break;
    case 0x0C:
        c = 'f';
        break;
    case 0x0D:
        c = 'r';
        break;
    case u'"':
        c = '"';
        break;
    case u'\\':
        c = '\\';
        break;
    default:
        escapeUnit(u, out);
        return 6;
    }
    out[0] = '\\';
    out[1] = c;
    return 2;
}

inline bool isHigh(char16_t u) { return JSString::isHighSurrogate(u); }
inline bool isLow(char16_t u) { return JSString::isLowSurrogate(u); }

void UnitSink::quote(const char16_t* s, size_t n) {
    out.push_back(u'"');
    // i is where the next run starts and run the first unit that cannot be copied as it is. A
    // surrogate ends a run because it has to be seen with its neighbour: a pair is copied
    // unchanged, a lone half is written as an escape.
    size_t i = 0;
    while (i < n) {
        // A run of units that write themselves.
        size_t run = i;
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi16(0x22);
        const __m128i backslash = _mm_set1_epi16(0x5C);
        const __m128i controlMax = _mm_set1_epi16(0x1F);
        // Keeps the top five bits, which are 11011 for 0xD800 to 0xDFFF, so one comparison covers
        // both halves of a pair.
        const __m128i surrogateMask = _mm_set1_epi16(static_cast<short>(0xF800));
        const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
        const __m128i zero = _mm_setzero_si128();
        while (run + 8 <= n) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + run));
            __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, backslash)),
                             _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(x, controlMax), zero),
                                          _mm_cmpeq_epi16(_mm_and_si128(x, surrogateMask), surrogate)));
            int mask = _mm_movemask_epi8(hit);
            if (mask != 0) {
                run += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
                goto found;
            }
            run += 8;
        }
#endif
        while (run < n) {
            char16_t u = s[run];
            if (u < 0x20 || u == u'"' || u == u'\\' || JSString::isSurrogate(u)) break;
            ++run;
        }
#if defined(__SSE2__)
    found:
#endif
        out.append(s + i, run - i);
        if (run == n) break;
        char16_t u = s[run];
        if (isHigh(u) && run + 1 < n && isLow(s[run + 1])) {
            out.append(s + run, 2);
            i = run + 2;
            continue;
        }
        char text[6];
        size_t len = JSString::isSurrogate(u) ? (escapeUnit(u, text), 6) : shortEscape(u, text);
        ascii(text, len);
        i = run + 1;
    }
    out.push_back(u'"');
}

void ByteSink::quote(const char16_t* s, size_t n) {
    out.push_back('"');
    // The loop follows UnitSink::quote, but a run also ends at units from 0x80 up, which need two
    // or more bytes: 0xE9 becomes C3 A9, and the pair D83D DE00 becomes F0 9F 98 80.
    size_t i = 0;
    while (i < n) {
        // A run of ASCII that writes itself, narrowed to bytes.
        size_t run = i;
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi16(0x22);
        const __m128i backslash = _mm_set1_epi16(0x5C);
        const __m128i controlMax = _mm_set1_epi16(0x1F);
        const __m128i nonASCII = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        while (run + 8 <= n) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + run));
            // The last test is inverted: a unit with no bit of 0xFF80 set is ASCII, and the XOR
            // with all ones turns that into a hit for the others.
            __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, backslash)),
                             _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(x, controlMax), zero),
                                          _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(x, nonASCII), zero),
                                                        _mm_set1_epi16(-1))));
            int mask = _mm_movemask_epi8(hit);
            // take is the number of leading units that write themselves. All eight are packed and
            // stored, then the buffer is cut back to take, so it does not matter what packing made
            // of the units after it. Growing by eight first keeps the store inside the string.
            size_t take = mask == 0 ? 8 : static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
            size_t at = out.size();
            out.resize(at + 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data() + at), _mm_packus_epi16(x, x));
            out.resize(at + take);
            run += take;
            if (take != 8) goto found;
        }
#endif
        {
            // The vector loop has already written the units before run, so this copy starts there
            // and not at i.
            size_t from = run;
            while (run < n) {
                char16_t u = s[run];
                if (u < 0x20 || u >= 0x80 || u == u'"' || u == u'\\') break;
                ++run;
            }
            size_t at = out.size();
            out.resize(at + (run - from));
            for (size_t k = from; k < run; ++k)
                out[at + (k - from)] = static_cast<char>(s[k]);
        }
#if defined(__SSE2__)
    found:
#endif
        if (run == n) break;
        char16_t u = s[run];
        i = run + 1;
        if (u < 0x80) {
            char text[6];
            out.append(text, shortEscape(u, text));
        } else if (u < 0x800) {
            char b[2] = {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
            out.append(b, 2);
        } else if (isHigh(u) && run + 1 < n && isLow(s[run + 1])) {
            // Pairs and lone surrogates are tested before the three-byte form, which would
            // otherwise encode each half by itself, and that is not valid UTF-8.
            uint32_t cp = JSString::codePoint(u, s[run + 1]);
            char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                         static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
            out.append(b, 4);
            i = run + 2;
        } else if (JSString::isSurrogate(u)) {
            char text[6];
            escapeUnit(u, text);
            out.append(text, 6);
        } else {
            char b[3] = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (u & 0x3F))};
            out.append(b, 3);
        }
    }
    out.push_back('"');
}

// Integers below 2^53 are their own ECMAScript text: skip the general number writer.
template <class Sink> inline void writeNumber(Sink& sink, double x) {
    // NaN and the infinities become null, as in JSON.stringify.
    if (!std::isfinite(x)) {
        sink.ascii("null", 4);
        return;
    }
    // The range test keeps the cast defined. 3.0 is written as 3; 2.5 is cut to 2, fails the
    // comparison and goes to the sink; -0.0 equals 0 and is written as 0.
    if (x > -9007199254740992.0 && x < 9007199254740992.0) {
        auto i = static_cast<int64_t>(x);
        if (static_cast<double>(i) == x) {
            char buf[24];
            char* end = std::to_chars(buf, buf + sizeof buf, i).ptr;
            sink.ascii(buf, static_cast<size_t>(end - buf));
            return;
        }
    }
    sink.number(x);
}

// Writes nested arrays and objects with an explicit stack: values built in code may nest
// deeper than any text the reader accepts, and the machine stack must not grow with them.
template <class Sink> class Writer {
public:
    Writer(Sink& sink, std::u16string_view gap, std::u16string_view indent)
        : m_sink(sink), m_gap(gap), m_indent(indent) {}

    void write(const JSValue& root) {
        // A scalar root is written whole here and pushes no frame, so the loop does not run.
        // Otherwise each pass writes one element or member of the top frame, or closes it.
        open(root);
        while (!m_frames.empty()) {
            size_t top = m_frames.size() - 1;
            Frame& f = m_frames[top];
            if (!f.isObject) {
                if (f.next == f.count) {
                    close(u']', true);
                    continue;
                }
                const JSValue& element = f.elements[f.next];
                // next moves on before open, which may push a frame and so move the one f refers
                // to; element lies in the array itself and is not affected.
                if (f.next++ > 0) m_sink.put(u',');
                newline();
                // An undefined element keeps its place as null, while an undefined member is left
                // out below.
                if (element.isUndefined())
                    m_sink.ascii("null", 4);
                else
                    open(element);
                continue;
            }
            const JSObjectEntry* entry = nullptr;
            while (f.next < f.count) {
                uint32_t position = f.orderBase == noOrder ? f.next : m_order[f.orderBase + f.next];
                ++f.next;
                if (!f.entries[position].value.isUndefined()) {
                    entry = &f.entries[position];
                    break;
                }
            }
            if (!entry) {
                // Read before close pops the frame. Objects nested in this one have already taken
                // their part off m_order, so cutting it at orderBase removes the order of this
                // object alone.
                bool wrote = f.wrote;
                if (f.orderBase != noOrder) m_order.resize(f.orderBase);
                close(u'}', wrote);
                continue;
            }
            // wrote decides on the comma, not next, because skipped members advance next too.
            if (f.wrote) m_sink.put(u',');
            f.wrote = true;
            newline();
            m_sink.quote(entry->key.data(), entry->key.length());
            m_sink.put(u':');
            if (!m_gap.empty()) m_sink.put(u' ');
            open(entry->value); // may invalidate f
        }
    }

private:
    static constexpr uint32_t noOrder = UINT32_MAX;

    // An array uses elements, an object entries, wrote and orderBase. The pointers lead into the
    // value being written, which must not change until write returns.
    struct Frame {
        bool isObject;
        bool wrote;
        uint32_t orderBase;
        size_t next;
        size_t count;
        const JSValue* elements;
        const JSObjectEntry* entries;
    };

    void newline() {
        if (m_gap.empty()) return;
        m_sink.put(u'\n');
        m_sink.units(m_indent.data(), m_indent.size());
    }

    void close(char16_t bracket, bool breakLine) {
        // The indent is shortened before the line break, so the bracket lines up with the line
        // that opened the container. breakLine is false for an object that wrote no member, which
        // keeps {} on one line.
        m_frames.pop_back();
        if (!m_gap.empty()) {
            m_indent.resize(m_indent.size() - m_gap.size());
            if (breakLine) newline();
        }
        m_sink.put(bracket);
    }

    // Writes a scalar whole, or the opening of a non-empty container (and pushes its frame).
    void open(const JSValue& v) {
        switch (v.kind()) {
        case JSValue::Kind::Bool:
            if (*v.boolValue())
                m_sink.ascii("true", 4);
            else
                m_sink.ascii("false", 5);
            return;
        case JSValue::Kind::Number:
            writeNumber(m_sink, *v.numberValue());
            return;
        case JSValue::Kind::String: {
            const JSString& s = *v.stringValue();
            m_sink.quote(s.data(), s.length());
            return;
        }
        case JSValue::Kind::Null:
        case JSValue::Kind::Undefined: // only reachable for the root, which callers filter out
            m_sink.ascii("null", 4);
            return;
        case JSValue::Kind::Array: {
            const auto& elements = v.arrayValue()->elements();
            // Empty arrays get no frame, so an array frame has at least one element and write can
            // ask for the line break without a test.
            if (elements.empty()) {
                m_sink.ascii("[]", 2);
                return;
            }
            m_sink.put(u'[');
            push({false, false, noOrder, 0, elements.size(), elements.data(), nullptr});
            return;
        }
        case JSValue::Kind::Object: {
            const JSObject& object = *v.objectValue();
            const auto& entries = object.insertionOrder();
            m_sink.put(u'{');
            uint32_t orderBase = noOrder;
            // Without index keys, insertion order already is the ECMAScript order and the sort is
            // saved.
            if (object.hasIndexKeys()) orderBase = keyOrder(entries);
            push({true, false, orderBase, 0, entries.size(), nullptr, entries.data()});
            return;
        }
        }
    }

    void push(const Frame& frame) {
        m_frames.push_back(frame);
        if (!m_gap.empty()) m_indent.append(m_gap);
    }

    // Entry positions in ECMAScript key order, appended to m_order; gives where they start.
    uint32_t keyOrder(const std::vector<JSObjectEntry>& entries) {
        // Index keys come first in rising order, then the rest as inserted. Keys b, 2, 0 give the
        // pairs (2, 1) and (0, 2), which sort to (0, 2), (2, 1), so positions 2, 1, 0 are
        // appended. m_order is a stack shared by all open objects, hence the base; m_indexed is
        // done with when this returns.
        size_t base = m_order.size();
        m_indexed.clear();
        for (uint32_t i = 0; i < entries.size(); ++i) {
            uint32_t value;
            if (isArrayIndex(entries[i].key, &value)) m_indexed.push_back({value, i});
        }
        std::sort(m_indexed.begin(), m_indexed.end());
        for (const auto& p : m_indexed)
            m_order.push_back(p.second);
        for (uint32_t i = 0; i < entries.size(); ++i) {
            if (!isArrayIndex(entries[i].key)) m_order.push_back(i);
        }
        return static_cast<uint32_t>(base);
    }

    Sink& m_sink;
    std::u16string_view m_gap;
    std::u16string m_indent;
    std::vector<Frame> m_frames;
    std::vector<uint32_t> m_order;
    std::vector<std::pair<uint32_t, uint32_t>> m_indexed;
};

} // namespace

JSValue JSON::parse(const JSString& text) {
    Parser<char16_t> parser(text.data(), text.length());
    return parser.parse();
}

JSValue JSON::parseUTF8(const void* bytes, size_t count) {
    // count is in bytes, yet the position in a JSONSyntaxError counts UTF-16 units here too.
    Parser<unsigned char> parser(static_cast<const unsigned char*>(bytes), count);
    return parser.parse();
}

bool JSON::write(const JSValue& value, std::u16string& into, std::u16string_view gap,
                 std::u16string_view indent) {
    // Undefined has no JSON text at the root: nothing is appended and the result is false.
    if (value.isUndefined()) return false;
    UnitSink sink{into};
    Writer<UnitSink> writer(sink, gap, indent);
    writer.write(value);
    return true;
}

bool JSON::writeUTF8(const JSValue& value, std::string& into) {
    if (value.isUndefined()) return false;
    std::u16string scratch;
    ByteSink sink{into, scratch};
    Writer<ByteSink> writer(sink, {}, {});
    writer.write(value);
    return true;
}

std::optional<JSString> JSON::stringify(const JSValue& value, int indent) {
    // -3 gives the compact form and 40 gives ten spaces, the limits JSON.stringify has.
    int width = std::clamp(indent, 0, 10);
    std::u16string gap(static_cast<size_t>(width), u' ');
    std::u16string out;
    if (!write(value, out, gap, {})) return std::nullopt;
    return JSString(out);
}

std::string JSON::stringifyUTF8(const JSValue& value) {
    std::string out;
    // For undefined nothing is appended, so the text returned is empty.
    writeUTF8(value, out);
    return out;
}

JSString JSON::quote(const JSString& s) {
    std::u16string out;
    out.reserve(s.length() + 2);
    quote(s, out);
    return JSString(out);
}

void JSON::quote(const JSString& s, std::u16string& into) {
    UnitSink sink{into};
    sink.quote(s.data(), s.length());
}

void JSON::escape(char16_t unit, std::u16string& into) {
    char text[6];
    escapeUnit(unit, text);
    UnitSink{into}.ascii(text, 6);
}

} // namespace pemblit
