/*
 * Reads one line of JSON as a message and converts loosely typed members to plain values.
 */
#include "PemblitCore/Models/AppMessage.h"

#include <cmath>
#include <limits>

namespace pemblit {

std::optional<AppMessage> AppMessage::parse(const JSString& line)
{
    return from(JSON::parse(line));
}

bool AppMessage::flag(const JSValue& value)
{
    return value.boolValue() == true;
}

std::optional<double> AppMessage::stopTime(const JSValue& value)
{
    // Tested first so that a missing time stays distinct from a malformed one, which becomes NaN.
    if (value.isUndefined()) return std::nullopt;
    if (auto number = value.numberValue()) return number;
    return std::numeric_limits<double>::quiet_NaN();
}

double AppMessage::markCount(const JSValue& value)
{
    auto number = value.numberValue();
    // Infinity equals its own truncation, so it needs the separate finite test; 2.5 gives 0, while
    // -3 passes.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) return 0;
    return *number;
}

std::optional<AppMessage::Kind> AppMessage::kind() const
{
    return Members::raw<Kind>(object, PEMBLIT_MODEL_KEY(type));
}

} // namespace pemblit
