#pragma once

#include <string>
#include <string_view>

namespace pemblit::testsupport {

// Texts cross to and from the oracle scripts as UTF-16 units in hex (four digits each), so lone
// surrogates survive the trip.
class OracleText {
public:
    static std::string hexUnits(std::u16string_view text);
    // Reads whole groups of four digits; a shorter tail is ignored.
    static std::u16string unitsFromHex(std::string_view hex);
};

} // namespace pemblit::testsupport
