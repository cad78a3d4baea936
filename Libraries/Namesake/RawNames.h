#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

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

} // namespace Namesake
