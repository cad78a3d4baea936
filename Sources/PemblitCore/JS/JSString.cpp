/*
 * Builds, converts, compares, searches and transforms UTF-16 text held in counted heap buffers.
 * The constructors here fill a fresh buffer from allocate(), and the UTF-8 path then has
 * finishBuild() settle its final length; text of length zero has no buffer at all. Operations that
 * change text build a new string and leave the units of existing buffers alone, so buffers can be
 * shared and the hash cached in them stays right. Lone surrogates are legal content: slicing,
 * searching and joining work on plain units, and only the conversions to UTF-8 or well-formed text
 * replace them.
 */
#include "PemblitCore/JS/JSString.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSText.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace pemblit {

// Gives text without a buffer a readable 0 unit, with no allocation.
const JSString::Unit* JSString::emptyUnits() noexcept
{
    static const Unit empty[1] = {0};
    return empty;
}

// Puts the header and the units in one block, with one extra unit for the closing 0. The block
// comes from malloc because finishBuild() may pass it to realloc or free, so the holder count and
// the hash are constructed in place. The units are left unset for the caller to fill, and a hash
// of 0 means not yet computed.
JSString::Buffer* JSString::allocate(size_t length)
{
    // The header stores the length in 32 bits, so a larger one would be cut short there.
    if (length > UINT32_MAX)
        throw std::length_error("JSString too long");
    size_t bytes = offsetof(Buffer, units) + (length + 1) * sizeof(Unit);
    void* memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    auto* buffer = static_cast<Buffer*>(memory);
    new (&buffer->holders) detail::HolderCount();
    buffer->length = static_cast<uint32_t>(length);
    new (&buffer->hash) std::atomic<uint32_t>(0);
    buffer->units[length] = 0;
    return buffer;
}

// Expects a buffer made by allocate(capacity), with length no greater than capacity since the
// subtraction below is unsigned, and not yet shared, since realloc may return another address.
void JSString::finishBuild(size_t capacity, size_t length)
{
    // Freeing the block here keeps the rule that empty text has a null m_buffer, which hash()
    // tests for.
    if (length == 0) {
        std::free(m_buffer);
        m_buffer = nullptr;
        return;
    }
    if (capacity - length > 32) {
        // Give back a large unused tail; shrinking in place keeps the block where it is.
        void* smaller = std::realloc(m_buffer, offsetof(Buffer, units) + (length + 1) * sizeof(Unit));
        // When realloc fails the old block is still valid, so it is simply kept at its larger
        // size.
        if (smaller)
            m_buffer = static_cast<Buffer*>(smaller);
    }
    m_buffer->length = static_cast<uint32_t>(length);
    m_buffer->units[length] = 0;
}

JSString::JSString(const Unit* units, size_t count)
{
    if (count == 0)
        return;
    m_buffer = allocate(count);
    std::memcpy(m_buffer->units, units, count * sizeof(Unit));
}

JSString& JSString::operator=(const JSString& other) noexcept
{
    // Comparing buffers instead of object addresses covers self-assignment and also two strings
    // that already share a block; neither needs its count touched.
    if (m_buffer != other.m_buffer) {
        other.retain();
        release();
        m_buffer = other.m_buffer;
    }
    return *this;
}

JSString& JSString::operator=(JSString&& other) noexcept
{
    // Without this test a self-move would release the text and then clear the only pointer to it.
    // Two different strings sharing one buffer are fine: one hold is released and the other is
    // handed over.
    if (this != &other) {
        release();
        m_buffer = other.m_buffer;
        other.m_buffer = nullptr;
    }
    return *this;
}

JSString::Unit JSString::operator[](size_t index) const
{
    // The closing 0 is out of bounds too: index == length() aborts. Past this test the length is
    // above 0, so m_buffer is not null.
    if (index >= length())
        std::abort(); // a programming error: callers index within length
    return m_buffer->units[index];
}

// UTF-8 decoding with the Unicode standard's recommended practice: each maximal
// subpart of an ill-formed sequence becomes one U+FFFD. A maximal subpart never takes in an
// ASCII byte, so decoding pieces cut at ASCII bytes gives the same units as decoding the whole.
size_t JSString::decodeUTF8(const char* bytes, size_t n, Unit* out) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    Unit* o = out;
    while (i < n) {
#if defined(__SSE2__)
        // ASCII in blocks of 16: widen the whole block, keep the part before the first
        // non-ASCII byte (the rest is written again below). Units never outnumber the bytes
        // read, so a whole block always fits.
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= n) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(x, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(x, zero));
            // Each mask bit is the top bit of one byte, so 0 means sixteen ASCII bytes. If the
            // lowest set bit is bit 5, five units are kept and the byte at i + 5 goes to the code
            // below.
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(x));
            if (mask != 0) {
                unsigned ascii = static_cast<unsigned>(__builtin_ctz(mask));
                i += ascii;
                o += ascii;
                break;
            }
            i += 16;
            o += 16;
        }
        // Text that ends exactly at a block boundary leaves i == n, and the read of s[i] below
        // would go past the end.
        if (i >= n)
            break;
#endif
        unsigned char b = s[i];
        if (b < 0x80) {
            *o++ = b;
            ++i;
            continue;
        }
        uint32_t cp;
        int need;
        // These bounds apply to the first continuation byte only. Raising lo for E0 and F0 rejects
        // overlong forms, lowering hi for ED rejects encoded surrogates, and lowering it for F4
        // rejects values above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
                *o++ = static_cast<Unit>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
                i += 2;
                continue;
            }
            // Reached only when the second byte is absent or no continuation byte, so the loop
            // below is certain to mark the sequence bad.
            cp = b & 0x1F;
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            need = 2;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            need = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            *o++ = 0xFFFD;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool bad = false;
        // On E2 82 41 the loop stops at 41, giving one U+FFFD for the first two bytes and then
        // "A". On ED A0 80 it stops at A0 at once, and each of the three bytes ends up as its own
        // U+FFFD.
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                bad = true;
                break;
            }
            unsigned char c = s[j];
            if (c < lo || c > hi) {
                bad = true;
                break;
            }
            lo = 0x80;
            hi = 0xBF;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (bad) {
            *o++ = 0xFFFD;
            i = j; // the maximal subpart ends before the offending byte
            continue;
        }
        // Values above U+FFFF become a surrogate pair: F0 9F 98 80 decodes to 1F600, less 10000 is
        // F600, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = static_cast<Unit>(0xD800 + (cp >> 10));
            *o++ = static_cast<Unit>(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = static_cast<Unit>(cp);
        }
        i = j;
    }
    return static_cast<size_t>(o - out);
}

JSString::JSString(std::string_view utf8)
{
    if (utf8.empty())
        return;
    // One unit per byte is the upper bound: an ASCII or bad byte gives one unit, and a four-byte
    // sequence gives two.
    m_buffer = allocate(utf8.size());
    finishBuild(utf8.size(), decodeUTF8(utf8.data(), utf8.size(), m_buffer->units));
}

JSString JSString::fromUTF8(const void* bytes, size_t count)
{
    return JSString(std::string_view(static_cast<const char*>(bytes), count));
}

void JSString::appendUTF8(std::string& out) const
{
    const Unit* u = data();
    size_t n = length();
    // Room for the common case up front, and runs of ASCII written without per-byte checks.
    const size_t start = out.size();
    out.resize(start + n);
    size_t ascii = 0;
    while (ascii < n && u[ascii] < 0x80) {
        out[start + ascii] = static_cast<char>(u[ascii]);
        ++ascii;
    }
    // Cuts off the unused filler so that the appends below continue right after the ASCII prefix.
    // What the caller already had in `out` is untouched.
    out.resize(start + ascii);
    if (ascii == n) return;
    for (size_t i = ascii; i < n; ++i) {
        uint32_t c = u[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            continue;
        }
        // Pairs must be handled before the lone surrogate test below, which would otherwise
        // replace each half. A surrogate left over comes out as EF BF BD, so a round trip through
        // UTF-8 does not bring it back.
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(u[i + 1])) {
            uint32_t cp = codePoint(c, u[i + 1]);
            ++i;
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            continue;
        }
        if (isSurrogate(c))
            c = 0xFFFD;
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string JSString::utf8() const
{
    std::string out;
    out.reserve(length());
    appendUTF8(out);
    return out;
}

std::string JSString::debugDescription() const { return JSON::quote(*this).utf8(); }

// Orders by code unit, not by code point: U+1F600 starts with D83D and so sorts before U+FF5E.
// When one text is a prefix of the other, the shorter comes first.
std::strong_ordering JSString::operator<=>(const JSString& other) const noexcept
{
    size_t n = length(), m = other.length();
    const Unit* a = data();
    const Unit* b = other.data();
    size_t k = n < m ? n : m;
    for (size_t i = 0; i < k; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return n <=> m;
}

size_t JSString::hash() const noexcept
{
    if (!m_buffer)
        return 0x811C9DC5u;
    // Relaxed order is enough, as the units do not depend on this value: threads that race here
    // compute and store the same number.
    uint32_t cached = m_buffer->hash.load(std::memory_order_relaxed);
    if (cached)
        return cached;
    // FNV-1a over the length and every unit.
    uint32_t h = 0x811C9DC5u;
    // Mixes 16 bits at a time, low half first. For a single unit the high half is 0, but the
    // second multiplication still takes part in the result.
    auto mix = [&h](uint32_t v) {
        h ^= v & 0xFFFF;
        h *= 0x01000193u;
        h ^= v >> 16;
        h *= 0x01000193u;
    };
    mix(m_buffer->length);
    for (uint32_t i = 0; i < m_buffer->length; ++i)
        mix(m_buffer->units[i]);
    // 0 marks a hash not yet computed, so a true 0 is stored as 1; otherwise it would be computed
    // anew on every call.
    if (h == 0)
        h = 1;
    m_buffer->hash.store(h, std::memory_order_relaxed);
    return h;
}

JSString JSString::operator+(const JSString& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    JSString result;
    // Both sides have text here, so the new buffer is never empty. allocate() throws when the
    // joined length does not fit and also writes the closing 0.
    result.m_buffer = allocate(length() + other.length());
    std::memcpy(result.m_buffer->units, data(), length() * sizeof(Unit));
    std::memcpy(result.m_buffer->units + length(), other.data(), other.length() * sizeof(Unit));
    return result;
}

// When both sides have text this copies both into a new buffer, so other holders of the old buffer
// keep their text, and appending in a loop copies the growing text each time.
JSString& JSString::operator+=(const JSString& other)
{
    *this = *this + other;
    return *this;
}

// Negative offsets count from the end and out-of-range ones are clamped: on "hello", slice(-3, -1)
// becomes 2 to 4 and gives "ll". A start at or after the end gives an empty string; the two are
// never swapped.
JSString JSString::slice(int64_t start, std::optional<int64_t> end) const
{
    int64_t n = static_cast<int64_t>(length());
    int64_t e = end.value_or(n);
    if (e < 0) {
        e += n;
        if (e < 0)
            return {};
    }
    if (e > n)
        e = n;
    if (start < 0) {
        start += n;
        if (start < 0)
            start = 0;
    }
    if (start > n)
        start = n;
    if (start >= e)
        return {};
    if (start == 0 && e == n)
        return *this;
    return JSString(data() + start, static_cast<size_t>(e - start));
}

JSString JSString::trim() const
{
    size_t n = length();
    const Unit* u = data();
    size_t a = 0;
    while (a < n && JSText::isSpace(u[a]))
        ++a;
    // All-space text leaves here, so the backward scan below is sure to meet a non-space unit at a
    // or later.
    if (a == n)
        return {};
    size_t b = n;
    while (b > a && JSText::isSpace(u[b - 1]))
        --b;
    if (a == 0 && b == n)
        return *this;
    return JSString(u + a, b - a);
}

// Searches by code unit, so a needle that is half of a surrogate pair can match inside one. An
// empty needle is found at the clamped start: on "abc" with from 99 the result is 3.
int64_t JSString::indexOf(const JSString& needle, int64_t from) const
{
    int64_t n = static_cast<int64_t>(length());
    if (from < 0)
        from = 0;
    if (from > n)
        from = n;
    int64_t m = static_cast<int64_t>(needle.length());
    if (m == 0)
        return from;
    if (m > n - from)
        return -1;
    const Unit* h = data();
    const Unit* s = needle.data();
    Unit first = s[0];
    for (int64_t i = from; i <= n - m; ++i) {
        // Testing the first unit here avoids a memcmp call at most positions. For a one-unit
        // needle the remaining length is 0 and memcmp reports equality.
        if (h[i] == first && std::memcmp(h + i + 1, s + 1, (m - 1) * sizeof(Unit)) == 0)
            return i;
    }
    return -1;
}

int64_t JSString::lastIndexOf(const JSString& needle) const
{
    int64_t n = static_cast<int64_t>(length());
    int64_t m = static_cast<int64_t>(needle.length());
    if (m > n)
        return -1;
    if (m == 0)
        return n;
    // Starts at the last position where the needle still fits, so the first hit is the rightmost
    // one.
    for (int64_t i = n - m; i >= 0; --i) {
        if (std::memcmp(data() + i, needle.data(), m * sizeof(Unit)) == 0)
            return i;
    }
    return -1;
}

bool JSString::startsWith(const JSString& prefix) const
{
    // The length test must come first, because it keeps memcmp within this string's units. An
    // empty prefix matches every string.
    return prefix.length() <= length() &&
           std::memcmp(data(), prefix.data(), prefix.length() * sizeof(Unit)) == 0;
}

bool JSString::endsWith(const JSString& suffix) const
{
    return suffix.length() <= length() &&
           std::memcmp(data() + length() - suffix.length(), suffix.data(), suffix.length() * sizeof(Unit)) ==
               0;
}

std::vector<JSString> JSString::split(const JSString& separator) const
{
    std::vector<JSString> pieces;
    size_t n = length();
    // An empty separator gives one piece per code unit, so a surrogate pair is divided into two
    // lone halves, and empty text gives no pieces.
    if (separator.isEmpty()) {
        pieces.reserve(n);
        for (size_t i = 0; i < n; ++i)
            pieces.emplace_back(data() + i, 1);
        return pieces;
    }
    int64_t start = 0;
    for (;;) {
        int64_t i = indexOf(separator, start);
        if (i < 0)
            break;
        pieces.push_back(JSString(data() + start, static_cast<size_t>(i - start)));
        // Going on after the whole separator keeps matches from overlapping: "aaa" split at "aa"
        // gives "" and "a".
        start = i + static_cast<int64_t>(separator.length());
    }
    // The remainder is added even when empty, so "a," gives "a" and "", and text without the
    // separator comes back as a single piece.
    pieces.push_back(slice(start));
    return pieces;
}

// The replacement is plain text and is not searched again: replacing "X" by "XX" in "aXa" gives
// "aXXa".
JSString JSString::replacingAll(const JSString& search, const JSString& replacement) const
{
    return joined(split(search), replacement);
}

// Uses the same lead byte and continuation ranges as decodeUTF8(), so the two must change
// together. Where that one substitutes U+FFFD, this one returns false.
bool JSString::isValidUTF8(const void* bytes, size_t count) noexcept
{
    const auto* s = static_cast<const uint8_t*>(bytes);
    size_t i = 0;
    while (i < count) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint8_t lower = 0x80, upper = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) lower = 0xA0;
            if (c == 0xED) upper = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) lower = 0x90;
            if (c == 0xF4) upper = 0x8F;
        } else {
            return false;
        }
        // Must precede the reads ahead; a sequence cut off at the end is invalid.
        if (count - i < length) return false;
        if (s[i + 1] < lower || s[i + 1] > upper) return false;
        for (size_t k = 2; k < length; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        i += length;
    }
    return true;
}

// Keeps the low byte of each unit, so only units up to FF survive: U+0141 becomes 41, the byte for
// "A".
std::string JSString::latin1() const
{
    const std::u16string_view units = view();
    std::string bytes;
    bytes.reserve(units.size());
    for (char16_t unit : units)
        bytes.push_back(static_cast<char>(unit & 0xFF));
    return bytes;
}

// Writes exactly one unit for each unit read, so offsets into the result are also offsets into the
// input. JSRegex relies on this when it searches the repaired text and cuts from the original.
void JSString::appendWellFormed(std::u16string_view units, std::u16string& out)
{
    const size_t n = units.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(units[i + 1])) {
            out.push_back(c);
            out.push_back(units[++i]);
        } else {
            out.push_back(isSurrogate(c) ? u'\uFFFD' : c);
        }
    }
}

namespace {

// Applies `transform` to each maximal well-formed run and keeps every lone surrogate in
// its place, so no transformation ever sees text across one. `transform` appends the
// result of one run to the output.
template <typename Transform> std::u16string mapValidRuns(std::u16string_view units, Transform&& transform)
{
    std::u16string out;
    out.reserve(units.size());
    size_t n = units.size();
    size_t runStart = 0;
    size_t i = 0;
    while (i < n) {
        char16_t u = units[i];
        // Both halves are passed over together; otherwise the low half would be taken for a lone
        // surrogate and end the run.
        if (JSString::isHighSurrogate(u) && i + 1 < n && JSString::isLowSurrogate(units[i + 1])) {
            i += 2;
            continue;
        }
        if (!JSString::isSurrogate(u)) {
            ++i;
            continue;
        }
        // The run is empty when the text begins with a lone surrogate or two stand side by side,
        // and then `transform` is not called.
        if (i > runStart)
            transform(out, units.substr(runStart, i - runStart));
        out.push_back(u);
        runStart = ++i;
    }
    if (n > runStart)
        transform(out, units.substr(runStart));
    return out;
}

const icu::Normalizer2& nfkc()
{
    // Looked up once, on first use, with initialisation that is safe across threads. ICU owns the
    // instance, so it is never deleted.
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
        if (U_FAILURE(status) || !normalizer) {
            std::fprintf(stderr, "JSString: no NFKC data: %s\n", u_errorName(status));
            std::abort();
        }
        return normalizer;
    }();
    return *instance;
}

} // namespace

JSString JSString::toLowerCase() const
{
    const Unit* u = data();
    size_t n = length();
    size_t i = 0;
    // Stops at the first unit that is an ASCII capital or not ASCII. Everything before i is ASCII,
    // which is why the check below can start from i.
    while (i < n && u[i] < 0x80 && !(u[i] >= u'A' && u[i] <= u'Z'))
        ++i;
    if (i == n)
        return *this;
    bool ascii = true;
    for (size_t k = i; k < n && ascii; ++k)
        ascii = u[k] < 0x80;
    if (ascii) {
        std::u16string out(view());
        for (size_t k = i; k < n; ++k) {
            if (out[k] >= u'A' && out[k] <= u'Z')
                out[k] = static_cast<Unit>(out[k] + 0x20);
        }
        return JSString(out);
    }
    // Each run is passed whole, including the ASCII prefix scanned above, so the mapping can take
    // neighbouring letters into account.
    return JSString(mapValidRuns(view(), [](std::u16string& dest, std::u16string_view run) {
        dest += JSText::lowercase(run);
    }));
}

JSString JSString::normalizeNFKC() const
{
    const Unit* u = data();
    size_t n = length();
    size_t i = 0;
    while (i < n && u[i] < 0x80)
        ++i;
    if (i == n)
        return *this; // ASCII is its own NFKC
    const icu::Normalizer2& normalizer = nfkc();
    bool changed = false;
    std::u16string out = mapValidRuns(view(), [&](std::u16string& dest, std::u16string_view run) {
        UErrorCode status = U_ZERO_ERROR;
        // Read-only alias of the run: no copy unless the run needs normalising.
        icu::UnicodeString source(false, run.data(), static_cast<int32_t>(run.size()));
        // Returns the length of the prefix known to be normalised already. A shorter span may only
        // mean that the quick check could not decide, and the full normalisation then settles it.
        int32_t normalPrefix = normalizer.spanQuickCheckYes(source, status);
        if (U_SUCCESS(status) && static_cast<size_t>(normalPrefix) == run.size()) {
            dest.append(run);
            return;
        }
        // ICU calls do nothing when handed a failed status, so an error from the quick check must
        // be cleared first.
        status = U_ZERO_ERROR;
        icu::UnicodeString result;
        normalizer.normalize(source, result, status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "JSString: NFKC failed: %s\n", u_errorName(status));
            std::abort();
        }
        dest.append(reinterpret_cast<const char16_t*>(result.getBuffer()),
                    static_cast<size_t>(result.length()));
        changed = true;
    });
    // If every run passed the quick check, `out` equals the original text and the string itself is
    // returned.
    return changed ? JSString(out) : *this;
}

JSString joined(const std::vector<JSString>& pieces, const JSString& separator)
{
    if (pieces.empty())
        return {};
    if (pieces.size() == 1)
        return pieces[0];
    std::u16string out;
    // The early return for an empty list matters here: size() - 1 would wrap around to a huge
    // number.
    size_t total = separator.length() * (pieces.size() - 1);
    for (const auto& p : pieces)
        total += p.length();
    out.reserve(total);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            out.append(separator.view());
        out.append(pieces[i].view());
    }
    return JSString(out);
}

std::ostream& operator<<(std::ostream& os, const JSString& s) { return os << s.utf8(); }

} // namespace pemblit
