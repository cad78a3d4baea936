#include "PemblitCore/Engine/Shell/NodeBase64.h"

namespace pemblit {

namespace {

int sextet(char16_t unit)
{
    if (unit >= u'A' && unit <= u'Z') return unit - u'A';
    if (unit >= u'a' && unit <= u'z') return unit - u'a' + 26;
    if (unit >= u'0' && unit <= u'9') return unit - u'0' + 52;
    if (unit == u'+' || unit == u'-') return 62;
    if (unit == u'/' || unit == u'_') return 63;
    return -1;
}

} // namespace

std::vector<uint8_t> NodeBase64::decode(const JSString& text)
{
    std::vector<uint8_t> out;
    out.reserve(text.length() / 4 * 3 + 3);
    uint32_t group = 0;
    int count = 0;
    for (char16_t unit : text.view()) {
        if ((unit >= 9 && unit <= 13) || unit == 32) continue;
        int value = sextet(unit);
        if (value < 0) break;
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    if (count == 3) {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
    } else if (count == 2) {
        out.push_back(static_cast<uint8_t>(group >> 4));
    }
    return out;
}

} // namespace pemblit
