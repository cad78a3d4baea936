/*
 * Turns a hex string into a colour by trimming, expanding a short form and then folding the digits
 * into one 24-bit number. An input that fails a step yields nothing, so there is no partial
 * colour.
 */
#include "Glimmet/VoiceGlowColor.h"

#include <cstdint>
#include <string>

namespace Glimmet {

std::optional<VoiceGlowColor> VoiceGlowColor::fromHex(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);

    std::string digits(text);
    // Each digit is doubled, so "abc" becomes "aabbcc" and shares the six-digit path.
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6)
        return std::nullopt;

    // A leading plus takes up one of the six places: "+12345" reads as 0x012345, giving channels
    // 1, 35 and 69.
    std::size_t i = digits[0] == '+' ? 1 : 0;
    if (i == digits.size())
        return std::nullopt;
    std::uint32_t value = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(v);
    }
    return VoiceGlowColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

} // namespace Glimmet
