#pragma once

// Closed sets of names stored as strings in records. An enumeration takes part by
// specialising EnumTexts with the text value of every case, in case order:
//
//     enum class Fruit { apple, pear };
//     template <> struct EnumTexts<Fruit> {
//         static constexpr std::array<std::string_view, 2> values{"apple", "pear"};
//     };
//
// or, where every text is the name of its case, by declaring it with
// PEMBLIT_TEXT_ENUM(Fruit, apple, pear), which writes both. Text values are ASCII, so they
// are already in every Unicode normal form.

#include "PemblitCore/JS/JSString.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pemblit {

template <class E> struct EnumTexts;

template <class E>
concept TextEnum = std::is_enum_v<E> && requires
{
    EnumTexts<E>::values.size();
    {
        EnumTexts<E>::values[0]
        } -> std::convertible_to<std::string_view>;
};

namespace detail {

constexpr bool allASCII(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

template <TextEnum E> constexpr bool textsAreASCII()
{
    for (std::string_view text : EnumTexts<E>::values) {
        if (!allASCII(text)) return false;
    }
    return true;
}

// The names of a comma-separated list as the preprocessor spells it ("a, b, c").
template <size_t count> constexpr std::array<std::string_view, count> listedNames(std::string_view list)
{
    std::array<std::string_view, count> names{};
    size_t at = 0;
    for (std::string_view& name : names) {
        while (at < list.size() && list[at] == ' ')
            ++at;
        const size_t end = std::min(list.find(',', at), list.size());
        name = list.substr(at, end - at);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (name.empty()) throw "an empty case name"; // stops the compilation
        at = end + 1;
    }
    return names;
}

constexpr size_t listedCount(std::string_view list)
{
    size_t count = 1;
    for (char c : list)
        count += c == ',';
    return count;
}

template <TextEnum E> const std::vector<JSString>& enumJSTexts()
{
    static const std::vector<JSString> texts = [] {
        std::vector<JSString> built;
        for (std::string_view text : EnumTexts<E>::values)
            built.emplace_back(text);
        return built;
    }();
    return texts;
}

} // namespace detail

// The platform's text equality: canonical equivalence (NFD of both sides, each lone
// surrogate taken as U+FFFD). Case-sensitive; nothing is trimmed.
JSString canonicalDecomposition(const JSString& text);
bool canonicallyEquivalent(const JSString& a, const JSString& b);

template <TextEnum E> constexpr size_t caseCount()
{
    return EnumTexts<E>::values.size();
}

// Every case, in declaration order.
template <TextEnum E> constexpr std::array<E, caseCount<E>()> allCases()
{
    std::array<E, caseCount<E>()> cases{};
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

template <TextEnum E> constexpr std::string_view textOf(E value)
{
    return EnumTexts<E>::values[static_cast<size_t>(value)];
}

// The case's text value as a JSString (built once per enumeration).
template <TextEnum E> const JSString& rawValue(E value)
{
    return detail::enumJSTexts<E>()[static_cast<size_t>(value)];
}

// The case whose text value equals the text code unit for code unit; none otherwise.
template <TextEnum E> std::optional<E> caseFromText(const JSString& text)
{
    const auto& texts = detail::enumJSTexts<E>();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

// The case whose text value is canonically equivalent to the text; none otherwise.
template <TextEnum E> std::optional<E> caseFromEquivalentText(const JSString& text)
{
    static_assert(detail::textsAreASCII<E>(), "text values must be ASCII");
    if (auto exact = caseFromText<E>(text)) return exact;
    for (char16_t unit : text) {
        if (unit >= 0x80) return caseFromText<E>(canonicalDecomposition(text));
    }
    return std::nullopt;
}

// Hashing of a case is that of its text value.
template <TextEnum E> struct TextEnumHash {
    size_t operator()(E value) const noexcept { return rawValue(value).hash(); }
};

} // namespace pemblit

// Declares `enum class Name { cases... }` with the name of each case as its text value. Used
// in namespace pemblit.
#define PEMBLIT_TEXT_ENUM(Name, ...)                                                                         \
    enum class Name { __VA_ARGS__ };                                                                         \
    template <> struct EnumTexts<Name> {                                                                     \
        static constexpr auto values =                                                                       \
            ::pemblit::detail::listedNames<::pemblit::detail::listedCount(#__VA_ARGS__)>(#__VA_ARGS__);       \
    }

// Gives std::hash<E> the hash of the case's text value.
#define PEMBLIT_TEXT_ENUM_HASH(E)                                                                            \
    template <> struct std::hash<E> : ::pemblit::TextEnumHash<E> {}
