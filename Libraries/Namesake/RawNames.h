#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace Namesake {

// The raw value of every case of an enumeration whose cases run from 0 in declaration order: what
// settings, options and events store. Built with `rawNames`, which counts the names.
template <typename Enum, std::size_t N> class RawNames {
public:
    constexpr explicit RawNames(const std::array<std::string_view, N>& names) : m_names(names) {}

    // Every case, in declaration order.
    constexpr std::array<Enum, N> cases() const
    {
        std::array<Enum, N> all{};
        for (std::size_t i = 0; i < N; ++i)
            all[i] = static_cast<Enum>(i);
        return all;
    }

    // A value that is no case (a stray cast) reads as the first case.
    constexpr std::string_view of(Enum value) const
    {
        const auto index = static_cast<std::size_t>(value);
        return index < N ? m_names[index] : m_names[0];
    }

    // Exact, case-sensitive match; anything else gives none.
    constexpr std::optional<Enum> find(std::string_view raw) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (m_names[i] == raw) return static_cast<Enum>(i);
        return std::nullopt;
    }

private:
    std::array<std::string_view, N> m_names;
};

template <typename Enum, typename... Names>
constexpr RawNames<Enum, sizeof...(Names)> rawNames(const Names&... names)
{
    return RawNames<Enum, sizeof...(Names)>({std::string_view(names)...});
}

// An enumeration takes part in the lookups below through NAMESAKE_RAW_NAMES in its own namespace: its
// table as `rawNamesOf`, where argument-dependent lookup finds it, and `rawValue` beside it, so that
// `rawValue(value)` is found wherever it is called.
template <typename Enum>
concept Named = std::is_enum_v<Enum> && requires(Enum value) { rawNamesOf(value).find(std::string_view()); };

// The raw value of a case.
template <Named Enum> constexpr std::string_view rawValue(Enum value)
{
    return rawNamesOf(value).of(value);
}

// The case whose raw value is `raw` exactly; none for anything else.
template <Named Enum> constexpr std::optional<Enum> fromRawValue(std::string_view raw)
{
    return rawNamesOf(Enum{}).find(raw);
}

// Every case, in declaration order.
template <Named Enum> constexpr auto allCases()
{
    return rawNamesOf(Enum{}).cases();
}

} // namespace Namesake

// The raw names of an enumeration of the enclosing namespace, one for each case in declaration order:
//     NAMESAKE_RAW_NAMES(Finish, "matte", "gloss");
#define NAMESAKE_RAW_NAMES(Enum, ...)                                                                        \
    inline constexpr auto rawNamesOf(Enum)                                                                   \
    {                                                                                                        \
        return ::Namesake::rawNames<Enum>(__VA_ARGS__);                                                      \
    }                                                                                                        \
    using ::Namesake::rawValue
