/*
 * Converts UTF-16 text to fixed-width hex and back, one unit at a time, without pairing
 * surrogates.
 */
#include "Support/OracleText.h"

#include <charconv>

namespace pemblit::testsupport {

std::string OracleText::hexUnits(std::u16string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 4);
    // The highest four bits come first: 0x00e9 is shifted by 12, 8, 4 and 0 and gives "00e9".
    for (char16_t unit : text)
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(digits[(unit >> shift) & 0xF]);
    return out;
}

std::u16string OracleText::unitsFromHex(std::string_view hex)
{
    std::u16string out;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        unsigned unit = 0;
        std::from_chars(hex.data() + i, hex.data() + i + 4, unit, 16);
        out.push_back(static_cast<char16_t>(unit));
    }
    return out;
}

} // namespace pemblit::testsupport
