#include "Pemblit/State/RecordReader.h"

#include <cmath>
#include <cstring>


namespace Pemblit {

using pemblit::JSValue;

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

// Records are small objects: comparing the ASCII key in place is cheaper than building a
// JSString for every lookup, which showed up when mirroring large states.
const JSValue* RecordReader::lookup(const char* key) const
{
    const std::vector<pemblit::JSObjectEntry>& entries = m_object->insertionOrder();
    if (entries.size() > 48)
        return m_object->find(pemblit::JSString(key));
    size_t length = std::strlen(key);
    for (const pemblit::JSObjectEntry& e : entries) {
        if (e.key.length() != length)
            continue;
        const char16_t* units = e.key.data();
        size_t i = 0;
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

// State lines carry long diffs, so this conversion is most of the decoding time: ASCII runs go
// four units at a time into a buffer sized for the worst case. Lone surrogates become U+FFFD.
static std::string utf8Of(const pemblit::JSString& s)
{
    std::u16string_view units = s.view();
    const char16_t* p = units.data();
    size_t n = units.size();
    std::string out;
    out.resize(n * 3);
    char* o = out.data();
    size_t i = 0;
    while (i < n) {
        while (i + 4 <= n) {
            uint64_t block;
            std::memcpy(&block, p + i, 8);
            if (block & 0xFF80FF80FF80FF80ull)
                break;
            o[0] = char(p[i]);
            o[1] = char(p[i + 1]);
            o[2] = char(p[i + 2]);
            o[3] = char(p[i + 3]);
            o += 4;
            i += 4;
        }
        if (i >= n)
            break;
        uint32_t c = p[i++];
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i < n && p[i] >= 0xDC00 && p[i] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i++] - 0xDC00);
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(size_t(o - out.data()));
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

std::string RecordReader::text(const char* key) const { return textOf(required(key), m_what, key); }
double RecordReader::number(const char* key) const { return numberOf(required(key), m_what, key); }
int64_t RecordReader::integer(const char* key) const { return integerOf(required(key), m_what, key); }
bool RecordReader::flag(const char* key) const { return flagOf(required(key), m_what, key); }

std::optional<std::string> RecordReader::optionalText(const char* key) const
{
    const JSValue* v = present(key);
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

static std::vector<std::string> textList(const JSValue& v, const std::string& where)
{
    const pemblit::JSArray* array = v.arrayValue();
    if (!array)
        throw DecodeError(where + " is not a list");
    std::vector<std::string> out;
    out.reserve(array->size());
    for (const JSValue& element : *array)
        out.push_back(RecordReader::textOf(element, where + "[]"));
    return out;
}

std::vector<std::string> RecordReader::texts(const char* key) const { return textList(required(key), where(key)); }

std::optional<std::vector<std::string>> RecordReader::optionalTexts(const char* key) const
{
    const JSValue* v = present(key);
    return v ? std::optional(textList(*v, where(key))) : std::nullopt;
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
    object->forEach([&](const pemblit::JSString& k, const JSValue& element) {
        std::optional<double> d = element.numberValue();
        out.emplace(k.utf8(), d ? *d : numberOf(element, where(key) + "." + k.utf8()));
    });
    return out;
}

} // namespace Pemblit
