#pragma once

// Strict reading of one JSON object into a record: required keys present and not null,
// optional keys missing or null read as absent, a wrong type fails (also when optional),
// integers must be whole, flags must be true or false. Every failure throws DecodeError.

#include "Pemblit/State/DecodeError.h"
#include "Pemblit/State/RecordKeys.h"
#include "PemblitCore/JS/JSValue.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pemblit {

class RecordReader {
public:
    // Fails unless the value is an object; `what` names the record in error texts.
    RecordReader(const pemblit::JSValue& value, const char* what);
    // The same, with the object's members matched to `keys` once (for large or often decoded
    // records); a key outside the list is still found, by a search.
    RecordReader(const pemblit::JSValue& value, const char* what, const RecordKeys& keys);

    std::string text(const char* key) const;
    std::optional<std::string> optionalText(const char* key) const;
    double number(const char* key) const;
    std::optional<double> optionalNumber(const char* key) const;
    int64_t integer(const char* key) const;
    std::optional<int64_t> optionalInteger(const char* key) const;
    bool flag(const char* key) const;
    std::optional<bool> optionalFlag(const char* key) const;
    std::vector<std::string> texts(const char* key) const;
    std::optional<std::vector<std::string>> optionalTexts(const char* key) const;
    std::optional<std::map<std::string, double>> optionalNumberMap(const char* key) const;

    // A nested record or list of records, decoded by T::decode(const JSValue&).
    template <class T> T record(const char* key) const { return T::decode(required(key)); }
    template <class T> std::optional<T> optionalRecord(const char* key) const
    {
        const pemblit::JSValue* v = present(key);
        if (!v)
            return std::nullopt;
        return T::decode(*v);
    }
    template <class T> std::vector<T> records(const char* key) const
    {
        return decodeList<T>(required(key), key);
    }
    template <class T> std::optional<std::vector<T>> optionalRecords(const char* key) const
    {
        const pemblit::JSValue* v = present(key);
        if (!v)
            return std::nullopt;
        return decodeList<T>(*v, key);
    }

    // The value of a required key, or a failure naming it.
    const pemblit::JSValue& required(const char* key) const;
    // The value of a key that is present and not null, else nullptr.
    const pemblit::JSValue* present(const char* key) const;

    [[noreturn]] void fail(const char* key, const char* expected) const;

    // JSON text as a value; text that is no JSON fails as a DecodeError too.
    static pemblit::JSValue parse(std::string_view json);

    // Shared by the readers of single values.
    static std::string textOf(const pemblit::JSValue& v, const std::string& where);
    static double numberOf(const pemblit::JSValue& v, const std::string& where);
    static int64_t integerOf(const pemblit::JSValue& v, const std::string& where);
    static bool flagOf(const pemblit::JSValue& v, const std::string& where);
    static std::string textOf(const pemblit::JSValue& v, const char* what, const char* key);
    static double numberOf(const pemblit::JSValue& v, const char* what, const char* key);
    static int64_t integerOf(const pemblit::JSValue& v, const char* what, const char* key);
    static bool flagOf(const pemblit::JSValue& v, const char* what, const char* key);

private:
    template <class T> std::vector<T> decodeList(const pemblit::JSValue& v, const char* key) const
    {
        const pemblit::JSArray* array = v.arrayValue();
        if (!array)
            fail(key, "a list");
        std::vector<T> out;
        out.reserve(array->size());
        for (const pemblit::JSValue& element : *array)
            out.push_back(T::decode(element));
        return out;
    }
    std::string where(const char* key) const;
    const pemblit::JSValue* lookup(const char* key) const;

    const pemblit::JSObject* m_object;
    const char* m_what;
    const RecordKeys* m_keys = nullptr;
    std::array<const pemblit::JSValue*, RecordKeys::maxKeys> m_slots;
    mutable size_t m_nextKey = 0;
};

} // namespace Pemblit
