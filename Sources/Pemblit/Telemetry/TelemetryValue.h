#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>

namespace Pemblit {

// A usage property value: a number (counts and seconds too), a Boolean or a text.
class TelemetryValue {
public:
    enum class Kind { Number, Bool, String };

    TelemetryValue(double number) : m_value(number) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    TelemetryValue(I number) : m_value(static_cast<double>(number))
    {
    }
    TelemetryValue(bool flag) : m_value(flag) {}
    TelemetryValue(std::string text) : m_value(std::move(text)) {}
    TelemetryValue(const char* text) : m_value(std::string(text)) {}

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isString() const { return kind() == Kind::String; }
    // The payload; only meaningful for the matching kind.
    double number() const { return isNumber() ? std::get<double>(m_value) : 0; }
    bool flag() const { return isBool() && std::get<bool>(m_value); }
    const std::string& string() const;

    // Same case and equal payload; numbers compare as doubles (so NaN is never equal).
    bool operator==(const TelemetryValue& other) const;

private:
    std::variant<double, bool, std::string> m_value;
};

// Property name → value; ordered by name.
using TelemetryProperties = std::map<std::string, TelemetryValue>;

} // namespace Pemblit
