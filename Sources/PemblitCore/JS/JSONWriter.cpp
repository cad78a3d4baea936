/*
 * Turns a JSValue tree into JSON text, appended to a caller's string as UTF-16 units or UTF-8
 * bytes. The entry points at the end turn away an undefined root, build a sink over the target
 * string and hand both to one Writer. The Writer walks the tree and decides on commas, line breaks
 * and key order, while the sink encodes characters, escapes strings and formats numbers. The byte
 * sink keeps its target longer than the text while it works, so that string is ready to read only
 * once the sink is destroyed.
 */
#include "PemblitCore/JS/JSON.h"

#include "PemblitCore/JS/JSNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pemblit {

const char16_t* JSON::hex() {
    static constexpr char16_t digits[17] = u"0123456789abcdef";
    return digits;
}

namespace {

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

// Writes through a raw pointer into `out`, which is grown ahead of each write and cut to
// what was written when the sink goes: a std::string call per byte or per short run costs
// more than the text it writes.
class ByteSink {
public:
    // Text already in `out` stays, since writing starts at its old size. The string is then
    // stretched over its spare capacity, or to at least 256 bytes past the text, so early writes
    // need no growth.
    explicit ByteSink(std::string& out) : m_out(out), m_length(out.size()) {
        m_out.resize(std::max(m_out.capacity(), m_length + 256));
    }
    // Until this runs, `out` ends in filler bytes past m_length.
    ~ByteSink() { m_out.resize(m_length); }
    // A copy would cut the same string to its own length when it went.
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void put(char16_t u) // ASCII only
    {
        *room(1) = static_cast<char>(u);
        ++m_length;
    }
    void ascii(const char* s, size_t n) {
        std::memcpy(room(n), s, n);
        m_length += n;
    }
    void units(const char16_t* s, size_t n) // ASCII only (indentation)
    {
        char* o = room(n);
        for (size_t i = 0; i < n; ++i)
            o[i] = static_cast<char>(s[i]);
        m_length += n;
    }
    void number(double x) { m_length += JSNumber::write(x, room(JSNumber::maxTextLength)); }
    void quote(const char16_t* s, size_t n);

private:
    // The write position, with room for n more bytes.
    char* room(size_t n) {
        // m_length never exceeds the string's size, so the subtraction cannot wrap. The pointer
        // holds only until the next call, because growing may move the buffer.
        if (m_out.size() - m_length < n) grow(n);
        return m_out.data() + m_length;
    }
    // At least doubling keeps the cost of many small writes low, and the second term covers one
    // large request: size 256, length 250 and n 6144 give max(512, 6650) = 6650.
    [[gnu::noinline]] void grow(size_t n) { m_out.resize(std::max(m_out.size() * 2, m_length + n + 256)); }

    std::string& m_out;
    size_t m_length;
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

// Alternates between copying a run of plain units in one append and handling the single unit or
// surrogate pair that stopped the run.
void UnitSink::quote(const char16_t* s, size_t n) {
    out.push_back(u'"');
    size_t i = 0;
    while (i < n) {
        // A run of units that write themselves.
        size_t run = i;
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi16(0x22);
        const __m128i backslash = _mm_set1_epi16(0x5C);
        // The saturating subtraction below leaves zero just for units up to 0x1F: 0x1F gives 0,
        // 0x20 gives 1.
        const __m128i controlMax = _mm_set1_epi16(0x1F);
        // All surrogates, 0xD800 to 0xDFFF, share their top five bits, so one mask and compare
        // finds both halves: 0xDC3D & 0xF800 is 0xD800, but 0xE000 stays 0xE000.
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
                // The mask has two bits per unit, so the lowest set bit is halved to get a unit
                // offset. A first hit in unit 3 sets bits 6 and 7: 6 / 2 = 3.
                run += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
                goto found;
            }
            run += 8;
        }
#endif
        // Takes the last units, fewer than eight, or the whole string where SSE2 is absent. Its
        // stop conditions must match the vector test above.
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
        // A complete pair is valid UTF-16 and is copied as it is. A high surrogate in last place
        // has no partner to read, so it falls through to be escaped.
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
    put('"');
    // A unit never takes more than six bytes (an escape), so each block makes room for six
    // per unit once and then writes without checks; a pair that straddles the block's end
    // takes four bytes for its two units, within the room of the first.
    constexpr size_t block = 1024;
    size_t i = 0;
    while (i < n) {
        size_t end = std::min(n, i + block);
        // `start` stays valid for the whole block because nothing below calls room() again, and
        // m_length moves only after the block. A full block asks for 1024 * 6 = 6144 bytes.
        char* const start = room((end - i) * 6);
        char* o = start;
        while (i < end) {
#if defined(__SSE2__)
            // Runs of ASCII that write themselves, narrowed to bytes eight at a time.
            const __m128i quote = _mm_set1_epi16(0x22);
            const __m128i backslash = _mm_set1_epi16(0x5C);
            const __m128i controlMax = _mm_set1_epi16(0x1F);
            const __m128i nonASCII = _mm_set1_epi16(static_cast<short>(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            while (i + 8 <= end) {
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                // SSE2 can test the masked bits for equality with zero, which marks the ASCII
                // units, so that result is inverted to mark the others.
                __m128i hit = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, backslash)),
                    _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(x, controlMax), zero),
                                 _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(x, nonASCII), zero),
                                               _mm_set1_epi16(-1))));
                // All eight bytes are stored before the hit is known. Those from the hit onwards
                // are overwritten later or left beyond the final length, and the six bytes
                // reserved per unit leave space for them.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(x, x));
                int mask = _mm_movemask_epi8(hit);
                if (mask != 0) {
                    size_t take = static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
                    o += take;
                    i += take;
                    break;
                }
                o += 8;
                i += 8;
            }
#endif
            while (i < end) {
                char16_t u = s[i];
                if (u < 0x20 || u >= 0x80 || u == u'"' || u == u'\\') break;
                *o++ = static_cast<char>(u);
                ++i;
            }
            // `end` is where the block stops, not always the string; the outer loop then reserves
            // room for the next one.
            if (i == end) break;
            char16_t u = s[i++];
            if (u < 0x80) {
                o += shortEscape(u, o);
            } else if (u < 0x800) {
                // Two-byte form: U+00E9 becomes C3 A9.
                o[0] = static_cast<char>(0xC0 | (u >> 6));
                o[1] = static_cast<char>(0x80 | (u & 0x3F));
                o += 2;
            } else if (isHigh(u) && i < n && isLow(s[i])) {
                // The partner is looked up against n, not `end`, so a pair split by a block edge
                // is still joined. `i` may then be end + 1, and the next block starts there.
                uint32_t cp = JSString::codePoint(u, s[i]);
                o[0] = static_cast<char>(0xF0 | (cp >> 18));
                o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                o[3] = static_cast<char>(0x80 | (cp & 0x3F));
                o += 4;
                ++i;
            } else if (JSString::isSurrogate(u)) {
                // A surrogate without its partner has no UTF-8 encoding, so it goes out as ASCII
                // escape text.
                escapeUnit(u, o);
                o += 6;
            } else {
                // Three-byte form for the rest of the 16-bit range: U+20AC becomes E2 82 AC.
                o[0] = static_cast<char>(0xE0 | (u >> 12));
                o[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                o[2] = static_cast<char>(0x80 | (u & 0x3F));
                o += 3;
            }
        }
        // Commits the block; until now the bytes lay beyond the recorded length.
        m_length += static_cast<size_t>(o - start);
    }
    put('"');
}

// Integers below 2^53 are their own ECMAScript text: skip the general number writer.
template <class Sink> inline void writeNumber(Sink& sink, double x) {
    // JSON has no text for NaN or the infinities, so they become null.
    if (!std::isfinite(x)) {
        sink.ascii("null", 4);
        return;
    }
    // The range check comes first because casting a double that does not fit int64_t is undefined.
    if (x > -9007199254740992.0 && x < 9007199254740992.0) {
        auto i = static_cast<int64_t>(x);
        // Only whole numbers survive the round trip: 2.5 becomes 2 and goes to the general writer.
        // Negative zero compares equal to 0 and is written as 0, as ECMAScript does.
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
    // `gap` is kept as a view and must outlive the writer. `indent` is copied, since it grows and
    // shrinks with the depth.
    Writer(Sink& sink, std::u16string_view gap, std::u16string_view indent)
        : m_sink(sink), m_gap(gap), m_indent(indent) {}

    void write(const JSValue& root) {
        // A scalar or empty array root is finished here and pushes no frame, so the loop does not
        // run.
        open(root);
        while (!m_frames.empty()) {
            size_t top = m_frames.size() - 1;
            Frame& f = m_frames[top];
            if (!f.isObject) {
                if (f.next == f.count) {
                    // Empty arrays get no frame, so the closing bracket here always follows at
                    // least one element and takes its own line.
                    close(u']', true);
                    continue;
                }
                const JSValue& element = f.elements[f.next];
                // `next` is advanced before open(), which may push a frame and move the vector
                // that `f` refers to.
                if (f.next++ > 0) m_sink.put(u',');
                newline();
                // An undefined element still holds a place in the array, so it is written as null;
                // an object entry with an undefined value is left out below.
                if (element.isUndefined())
                    m_sink.ascii("null", 4);
                else
                    open(element);
                continue;
            }
            const JSObjectEntry* entry = nullptr;
            while (f.next < f.count) {
                // `next` counts steps in output order, which is also the entry position unless the
                // object has a slice of m_order.
                uint32_t position = f.orderBase == noOrder ? f.next : m_order[f.orderBase + f.next];
                ++f.next;
                if (!f.entries[position].value.isUndefined()) {
                    entry = &f.entries[position];
                    break;
                }
            }
            if (!entry) {
                // Read before close() pops the frame. If every value was undefined, nothing was
                // written and the object prints as {} with no line break, even when indenting.
                bool wrote = f.wrote;
                // Nested objects close first, so this object's slice is the last one in m_order
                // and can be cut off.
                if (f.orderBase != noOrder) m_order.resize(f.orderBase);
                close(u'}', wrote);
                continue;
            }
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

    // One container still being written. The pointers borrow from the value tree, which must not
    // change during the write. `wrote` matters for objects only, where skipped entries make `next`
    // useless for placing commas.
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
        m_frames.pop_back();
        if (!m_gap.empty()) {
            // The indent drops one level before the line break, so the bracket lines up with the
            // line that opened the container.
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
            // Without index keys, insertion order already is the ECMAScript order, and no slice is
            // built.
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
        // Index keys come first by number, then the rest as inserted: keys b, 10, a, 2 give
        // positions 3, 1, 0, 2.
        size_t base = m_order.size();
        // Scratch space that is used up before this returns, so nested objects can share it.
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

bool JSON::write(const JSValue& value, std::u16string& into, std::u16string_view gap,
                 std::u16string_view indent) {
    // Gives false and leaves `into` untouched for an undefined root; otherwise the text is
    // appended.
    if (value.isUndefined()) return false;
    UnitSink sink{into};
    Writer<UnitSink> writer(sink, gap, indent);
    writer.write(value);
    return true;
}

bool JSON::writeUTF8(const JSValue& value, std::string& into) {
    if (value.isUndefined()) return false;
    // Leaving the function destroys the sink, which trims `into` to the text.
    ByteSink sink(into);
    Writer<ByteSink> writer(sink, {}, {});
    writer.write(value);
    return true;
}

std::optional<JSString> JSON::stringify(const JSValue& value, int indent) {
    // An indent of -3 counts as 0 and 20 as 10. A width of 0 makes the gap empty, which selects
    // the compact form.
    int width = std::clamp(indent, 0, 10);
    std::u16string gap(static_cast<size_t>(width), u' ');
    std::u16string out;
    if (!write(value, out, gap, {})) return std::nullopt;
    return JSString(out);
}

std::string JSON::stringifyUTF8(const JSValue& value) {
    std::string out;
    // The result is ignored, so an undefined value yields an empty string.
    writeUTF8(value, out);
    return out;
}

JSString JSON::quote(const JSString& s) {
    std::u16string out;
    // Enough for the two quotes and a text without escapes; escapes make the string grow further.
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
