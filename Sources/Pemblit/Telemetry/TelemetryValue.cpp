/*
 * Reads a value's text and compares two values, kind first, so the number 1 equals neither true
 * nor the text "1".
 */
#include "Pemblit/Telemetry/TelemetryValue.h"

namespace Pemblit {

const std::string& TelemetryValue::string() const
{
    // Static, so the returned reference outlives the call.
    static const std::string empty;
    return isString() ? std::get<std::string>(m_value) : empty;
}

bool TelemetryValue::operator==(const TelemetryValue& other) const
{
    if (kind() != other.kind()) return false;
    switch (kind()) {
    case Kind::Number:
        return number() == other.number();
    case Kind::Bool:
        return flag() == other.flag();
    case Kind::String:
        return string() == other.string();
    }
    return false;
}

} // namespace Pemblit
