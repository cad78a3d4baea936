/*
 * Looks up members of one JSON object and converts them to C++ values, throwing DecodeError when a
 * member does not fit. Each getter goes through required or present, which share lookup, and then
 * through a converter that checks the type. With a key list, the constructor has already sorted
 * the members into slots; without one, lookup searches the object. Text takes a path of its own
 * from UTF-16 to UTF-8, with a fast route for ASCII runs.
 */
#include "Pemblit/State/RecordReader.h"

#include "PemblitCore/JS/JSON.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif


namespace Pemblit {

using pemblit::JSValue;

JSValue RecordReader::parse(std::string_view json)
{
    try {
        return pemblit::JSON::parse(json);
    } catch (const pemblit::JSError& e) {
        throw DecodeError(e.description());
    }
}

// Keeps pointers to the object and to what, so both must stay alive and the object unchanged while
// the reader is in use.
RecordReader::RecordReader(const JSValue& value, const char* what) : m_object(value.objectValue()), m_what(what)
{
    if (!m_object)
        throw DecodeError(std::string(what) + " is not an object");
}

std::string RecordReader::where(const char* key) const
{
    return std::string(m_what) + "." + key;
}

void RecordReader::fail(const char* key, const char* expected) const
{
    throw DecodeError(where(key) + " is not " + expected);
}

RecordReader::RecordReader(const JSValue& value, const char* what, const RecordKeys& keys)
    : RecordReader(value, what)
{
    m_keys = &keys;
    // The slots have no default value, so they are cleared here; a slot still null after the loop
    // means the object lacks that key. RecordKeys refuses more than maxKeys keys, so each index
    // fits.
    m_slots.fill(nullptr);
    for (const pemblit::JSObjectEntry& e : m_object->insertionOrder())
        if (int i = keys.indexOf(e.key); i != RecordKeys::none)
            m_slots[size_t(i)] = &e.value;
}

// Records are small objects: comparing the ASCII key in place is cheaper than building a
// JSString for every lookup, which showed up when mirroring large states.
const JSValue* RecordReader::lookup(const char* key) const
{
    // A listed key is answered from its slot even when that is null, with no search of the object.
    // Reading in list order makes the hint hit at once: after key 3, key 4 is tried first. The
    // hint is mutable, so even const reads change the reader and must not run on two threads at
    // once.
    if (m_keys) {
        if (int i = m_keys->indexOf(key, m_nextKey); i != RecordKeys::none) {
            m_nextKey = size_t(i) + 1;
            return m_slots[size_t(i)];
        }
    }
    const std::vector<pemblit::JSObjectEntry>& entries = m_object->insertionOrder();
    // Past 48 members, building one JSString for the object's own find replaces the scan.
    if (entries.size() > 48)
        return m_object->find(pemblit::JSString(key));
    size_t length = std::strlen(key);
    for (const pemblit::JSObjectEntry& e : entries) {
        if (e.key.length() != length)
            continue;
        const char16_t* units = e.key.data();
        size_t i = 0;
        // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended
        // into a different unit.
        while (i < length && units[i] == char16_t(static_cast<unsigned char>(key[i])))
            ++i;
        if (i == length)
            return &e.value;
    }
    return nullptr;
}

const JSValue& RecordReader::required(const char* key) const
{
    const JSValue* v = lookup(key);
    // Null counts as missing here, just as present treats it as absent.
    if (!v || v->isNullish())
        throw DecodeError(where(key) + " is missing");
    return *v;
}

const JSValue* RecordReader::present(const char* key) const
{
    const JSValue* v = lookup(key);
    if (!v || v->isNullish())
        return nullptr;
    return v;
}

// State lines carry long diffs, so this conversion is a large part of the decoding time. ASCII
// runs go eight units at a time; lone surrogates become U+FFFD.

// A bound on the UTF-8 length: every surrogate counted as three bytes.
static size_t utf8Bound(const char16_t* p, size_t n)
{
    // Starts with one byte per unit and adds one at 0x80 and another at 0x800, so "aé€" gives 1 +
    // 2 + 3 = 6. A surrogate pair is counted as 6 bytes but needs 4, which makes this a bound and
    // not the exact length.
    size_t bound = n;
    size_t i = 0;
#ifdef __SSE2__
    // Masking and comparing with zero avoids the signed 16-bit compare, which would take units
    // from 0x8000 up as negative.
    const __m128i below80 = _mm_set1_epi16(short(0xFF80));
    const __m128i below800 = _mm_set1_epi16(short(0xF800));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    while (i + 8 <= n) {
        // Lanes count the units at or above 0x80 and 0x800, flushed before they could overflow.
        __m128i wide = zero;
        // Stops at the last whole group of eight, for example at 16 when n is 20, or after 16384
        // rounds. A lane grows by at most 2 per round, so it reaches 32768 at most and fits 16
        // bits.
        size_t stop = std::min(n - (n - i) % 8, i + 8 * 16384);
        for (; i < stop; i += 8) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, below80), zero);
            __m128i narrow = _mm_cmpeq_epi16(_mm_and_si128(v, below800), zero);
            wide = _mm_add_epi16(wide, _mm_andnot_si128(ascii, ones));
            wide = _mm_add_epi16(wide, _mm_andnot_si128(narrow, ones));
        }
        alignas(16) uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide);
        for (uint16_t lane : lanes)
            bound += lane;
    }
#endif
    // Counts the units left over after the groups of eight, or all of them without SSE2.
    for (; i < n; ++i)
        bound += size_t(p[i] >= 0x80) + size_t(p[i] >= 0x800);
    return bound;
}

// Writes the UTF-8 form of n units to o, which has room for at least three bytes per unit or
// utf8Bound(p, n) bytes; returns the end of what it wrote.
static char* encodeUTF8(const char16_t* p, size_t n, char* o)
{
    size_t i = 0;
    while (i < n) {
#ifdef __SSE2__
        // At least as many bytes of room remain as units remain, so eight bytes always fit.
        while (i + 8 <= n) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
            unsigned mask = unsigned(_mm_movemask_epi8(ascii));
            // Stores eight bytes before knowing whether all are ASCII. Those past the ASCII run
            // are overwritten by the next writes or lie beyond the returned end.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
            if (mask == 0xFFFF) {
                o += 8;
                i += 8;
                continue;
            }
            // The mask has two bits per unit. With "ab" before an "é" its lowest four bits are
            // set, so the first zero is at bit 4 and the run is 2 units.
            size_t run = size_t(__builtin_ctz(~mask)) / 2;
            o += run;
            i += run;
            // The unit that ended the run is encoded by the code below, after which the outer loop
            // tries groups of eight again.
            break;
        }
#endif
        // The fast loop may have used up the text, as with exactly eight ASCII units, so p[i] must
        // not be read unchecked.
        if (i >= n)
            break;
        uint32_t c = p[i++];
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i < n && p[i] >= 0xDC00 && p[i] <= 0xDFFF) {
            // Joins the two halves: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // i < n test before it keeps a high surrogate at the end from reading past the text.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i++] - 0xDC00);
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            // A surrogate that gets here has no partner. U+FFFD takes three bytes, which both size
            // rules already allow for.
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    return o;
}

static std::string utf8Of(const pemblit::JSString& s)
{
    const char16_t* p = s.data();
    size_t n = s.length();
    // Most texts fit a stack buffer: no bound pass, one allocation of the exact size.
    constexpr size_t stackUnits = 4096;
    if (n <= stackUnits) {
        // One unit yields at most three bytes, since a four-byte character uses up two units.
        char buffer[3 * stackUnits];
        return std::string(buffer, encodeUTF8(p, n, buffer));
    }
    std::string out(utf8Bound(p, n), '\0');
    // Cuts off the part of the bound that was not needed.
    out.resize(size_t(encodeUTF8(p, n, out.data()) - out.data()));
    return out;
}

std::string RecordReader::textOf(const JSValue& v, const std::string& where)
{
    const pemblit::JSString* s = v.stringValue();
    if (!s)
        throw DecodeError(where + " is not text");
    return utf8Of(*s);
}

double RecordReader::numberOf(const JSValue& v, const std::string& where)
{
    std::optional<double> d = v.numberValue();
    if (!d)
        throw DecodeError(where + " is not a number");
    return *d;
}

int64_t RecordReader::integerOf(const JSValue& v, const std::string& where)
{
    std::optional<double> d = v.numberValue();
    // 2^63 itself is not representable in int64_t; the bound is exclusive.
    if (!d || !std::isfinite(*d) || std::trunc(*d) != *d || *d < -9223372036854775808.0 ||
        *d >= 9223372036854775808.0)
        throw DecodeError(where + " is not an integer");
    // The cast is defined only because the range was checked first. 3.0 gives 3, while 1.5, NaN
    // and infinity have already failed.
    return static_cast<int64_t>(*d);
}

bool RecordReader::flagOf(const JSValue& v, const std::string& where)
{
    std::optional<bool> b = v.boolValue();
    if (!b)
        throw DecodeError(where + " is not a flag");
    return *b;
}

// The same readers with the failure text built only on failure.
std::string RecordReader::textOf(const JSValue& v, const char* what, const char* key)
{
    if (const pemblit::JSString* s = v.stringValue())
        return utf8Of(*s);
    // Reached only for a value that is not text; the other overload checks again and throws with
    // the full name.
    return textOf(v, std::string(what) + "." + key);
}

double RecordReader::numberOf(const JSValue& v, const char* what, const char* key)
{
    if (std::optional<double> d = v.numberValue())
        return *d;
    return numberOf(v, std::string(what) + "." + key);
}

int64_t RecordReader::integerOf(const JSValue& v, const char* what, const char* key)
{
    return integerOf(v, std::string(what) + "." + key);
}

bool RecordReader::flagOf(const JSValue& v, const char* what, const char* key)
{
    if (std::optional<bool> b = v.boolValue())
        return *b;
    return flagOf(v, std::string(what) + "." + key);
}

// The key is looked up before its type is checked, so an "image" record without a label fails with
// "image.label is missing", and one with a number there with "image.label is not text".
std::string RecordReader::text(const char* key) const { return textOf(required(key), m_what, key); }
double RecordReader::number(const char* key) const { return numberOf(required(key), m_what, key); }
int64_t RecordReader::integer(const char* key) const { return integerOf(required(key), m_what, key); }
bool RecordReader::flag(const char* key) const { return flagOf(required(key), m_what, key); }

std::optional<std::string> RecordReader::optionalText(const char* key) const
{
    const JSValue* v = present(key);
    // Absent gives nullopt, but a present value of the wrong type still throws.
    return v ? std::optional(textOf(*v, m_what, key)) : std::nullopt;
}

std::optional<double> RecordReader::optionalNumber(const char* key) const
{
    const JSValue* v = present(key);
    return v ? std::optional(numberOf(*v, m_what, key)) : std::nullopt;
}

std::optional<int64_t> RecordReader::optionalInteger(const char* key) const
{
    const JSValue* v = present(key);
    return v ? std::optional(integerOf(*v, m_what, key)) : std::nullopt;
}

std::optional<bool> RecordReader::optionalFlag(const char* key) const
{
    const JSValue* v = present(key);
    return v ? std::optional(flagOf(*v, m_what, key)) : std::nullopt;
}

// The failure text is built only on failure: lists are read for every task of every state.
static std::vector<std::string> textList(const JSValue& v, const char* what, const char* key)
{
    const pemblit::JSArray* array = v.arrayValue();
    if (!array)
        throw DecodeError(std::string(what) + "." + key + " is not a list");
    std::vector<std::string> out;
    out.reserve(array->size());
    for (const JSValue& element : *array) {
        // A bad element is reported under the list's name with "[]" added, without its position;
        // the call in the else branch throws, so nothing is pushed for it.
        if (const pemblit::JSString* s = element.stringValue())
            out.push_back(utf8Of(*s));
        else
            out.push_back(RecordReader::textOf(element, std::string(what) + "." + key + "[]"));
    }
    return out;
}

std::vector<std::string> RecordReader::texts(const char* key) const { return textList(required(key), m_what, key); }

std::optional<std::vector<std::string>> RecordReader::optionalTexts(const char* key) const
{
    const JSValue* v = present(key);
    return v ? std::optional(textList(*v, m_what, key)) : std::nullopt;
}

std::optional<std::map<std::string, double>> RecordReader::optionalNumberMap(const char* key) const
{
    const JSValue* v = present(key);
    if (!v)
        return std::nullopt;
    const pemblit::JSObject* object = v->objectValue();
    if (!object)
        fail(key, "a map");
    std::map<std::string, double> out;
    auto add = [&](const pemblit::JSString& k, const JSValue& element) {
        std::string name = utf8Of(k);
        std::optional<double> d = element.numberValue();
        // A bad member is named in full, as record, key and member name joined by dots.
        double number = d ? *d : numberOf(element, where(key) + "." + name);
        // Must follow the error text above, as name is moved from. Keys that differ only in lone
        // surrogates become the same text, and emplace then keeps the first.
        out.emplace(std::move(name), number);
    };
    // Index keys change the visiting order, and with it which bad member is named first.
    if (object->hasIndexKeys())
        object->forEach(add);
    else
        for (const pemblit::JSObjectEntry& e : object->insertionOrder())
            add(e.key, e.value);
    return out;
}

} // namespace Pemblit
