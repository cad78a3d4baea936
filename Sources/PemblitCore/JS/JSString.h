#pragma once

// JSString: the helper's string, a sequence of UTF-16 code units with ECMAScript
// lengths, indices and ordering. Lone surrogates are allowed and kept; they are
// only repaired (to U+FFFD) where text leaves the helper as UTF-8.
//
// Storage is one immutable, reference-counted block (header and units in a single
// allocation), so copies are cheap and may cross threads. Building text piece by
// piece goes through std::u16string (or JSStringBuilder) and ends in one JSString.

#include "PemblitCore/JS/HolderCount.h"

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pemblit {

class JSString {
public:
    using Unit = char16_t;

    JSString() noexcept = default;
    JSString(const Unit* units, size_t count);
    explicit JSString(std::u16string_view units) : JSString(units.data(), units.size()) {}
    // Platform text (UTF-8). Ill-formed sequences become U+FFFD, one per maximal subpart.
    JSString(std::string_view utf8);
    JSString(const char* utf8) : JSString(std::string_view(utf8)) {}
    JSString(const std::string& utf8) : JSString(std::string_view(utf8)) {}
    static JSString fromUTF8(const void* bytes, size_t count);
    static JSString fromUTF8(std::string_view bytes) { return JSString(bytes); }
    static JSString fromUnits(std::u16string_view units) { return JSString(units); }
    // Builds a string in place: `fill(units)` writes at most `capacity` units and gives how many
    // it wrote. Saves the copy out of a scratch buffer when the length is only bounded up front.
    template <class Fill> static JSString build(size_t capacity, Fill&& fill);
    // Decodes UTF-8 as the constructor does into `out`, which has room for `count` units (UTF-8
    // never needs more units than bytes); gives the number of units written.
    static size_t decodeUTF8(const char* bytes, size_t count, Unit* out) noexcept;
    // Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF, no cut sequence.
    static bool isValidUTF8(const void* bytes, size_t count) noexcept;

    // UTF-16 surrogates: the pair test and its code point, and the well-formed copy of units in
    // which every lone surrogate is U+FFFD (pairs and everything else as they are).
    static constexpr bool isHighSurrogate(char32_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
    static constexpr bool isLowSurrogate(char32_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }
    static constexpr bool isSurrogate(char32_t u) noexcept { return u >= 0xD800 && u <= 0xDFFF; }
    static constexpr char32_t codePoint(char32_t high, char32_t low) noexcept
    {
        return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    }
    static void appendWellFormed(std::u16string_view units, std::u16string& out);
    // One byte per code unit, its low 8 bits: header text as the wire carries it.
    std::string latin1() const;

    JSString(const JSString& other) noexcept : m_buffer(other.m_buffer) { retain(); }
    JSString(JSString&& other) noexcept : m_buffer(other.m_buffer) { other.m_buffer = nullptr; }
    JSString& operator=(const JSString& other) noexcept;
    JSString& operator=(JSString&& other) noexcept;
    ~JSString() { release(); }

    size_t length() const noexcept { return m_buffer ? m_buffer->length : 0; }
    bool isEmpty() const noexcept { return length() == 0; }
    const Unit* data() const noexcept { return m_buffer ? m_buffer->units : emptyUnits(); }
    std::u16string_view view() const noexcept { return {data(), length()}; }
    std::u16string u16() const { return std::u16string(view()); }
    const Unit* begin() const noexcept { return data(); }
    const Unit* end() const noexcept { return data() + length(); }
    Unit operator[](size_t index) const;

    // UTF-8 with each lone surrogate replaced by U+FFFD. `string()` is the same text.
    std::string utf8() const;
    std::string string() const { return utf8(); }
    std::string description() const { return utf8(); }
    std::string debugDescription() const; // JSON string literal
    void appendUTF8(std::string& out) const;

    // ECMAScript String.prototype operations; indices and lengths in code units.
    JSString slice(int64_t start, std::optional<int64_t> end = std::nullopt) const;
    JSString trim() const;
    int64_t indexOf(const JSString& needle, int64_t from = 0) const;
    int64_t lastIndexOf(const JSString& needle) const;
    bool includes(const JSString& needle) const { return indexOf(needle, 0) != -1; }
    bool startsWith(const JSString& prefix) const;
    bool endsWith(const JSString& suffix) const;
    std::vector<JSString> split(const JSString& separator) const;
    JSString replacingAll(const JSString& search, const JSString& replacement) const;
    // Full, locale-independent lower case (Final_Sigma included) and NFKC, each applied to
    // every well-formed run; lone surrogates stay in place and cut the runs.
    JSString toLowerCase() const;
    JSString normalizeNFKC() const;

    JSString operator+(const JSString& other) const;
    JSString& operator+=(const JSString& other);

    bool operator==(const JSString& other) const noexcept
    {
        if (m_buffer == other.m_buffer)
            return true;
        size_t n = length();
        return n == other.length() && std::memcmp(data(), other.data(), n * sizeof(Unit)) == 0;
    }
    std::strong_ordering operator<=>(const JSString& other) const noexcept;

    size_t hash() const noexcept;

private:
    struct Buffer {
        detail::HolderCount holders;
        uint32_t length;
        mutable std::atomic<uint32_t> hash; // 0 until computed
        Unit units[1];
    };
    static const Unit* emptyUnits() noexcept;
    static Buffer* allocate(size_t length);
    void retain() const noexcept
    {
        if (m_buffer)
            m_buffer->holders.retain();
    }
    void release() noexcept
    {
        if (m_buffer && m_buffer->holders.releaseLast())
            std::free(m_buffer);
        m_buffer = nullptr;
    }
    // Ends an in-place build: the string keeps its first `length` units.
    void finishBuild(size_t capacity, size_t length);

    Buffer* m_buffer = nullptr;
};

template <class Fill> JSString JSString::build(size_t capacity, Fill&& fill)
{
    JSString s;
    if (capacity == 0)
        return s;
    s.m_buffer = allocate(capacity);
    size_t length = fill(s.m_buffer->units);
    s.finishBuild(capacity, length);
    return s;
}

// The strings with the separator between neighbours; an empty list gives the empty string.
JSString joined(const std::vector<JSString>& pieces, const JSString& separator);

// Growable unit buffer for building text; ends in one JSString.
class JSStringBuilder {
public:
    void append(const JSString& s) { m_units.append(s.data(), s.length()); }
    void append(std::u16string_view s) { m_units.append(s); }
    void append(char16_t unit) { m_units.push_back(unit); }
    void appendASCII(std::string_view ascii)
    {
        for (char c : ascii)
            m_units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    void appendUTF8(std::string_view utf8) { append(JSString(utf8)); }
    size_t length() const { return m_units.size(); }
    std::u16string& units() { return m_units; }
    JSString build() const { return JSString(m_units); }

private:
    std::u16string m_units;
};

std::ostream& operator<<(std::ostream&, const JSString&);

} // namespace pemblit

template <> struct std::hash<pemblit::JSString> {
    size_t operator()(const pemblit::JSString& s) const noexcept { return s.hash(); }
};
