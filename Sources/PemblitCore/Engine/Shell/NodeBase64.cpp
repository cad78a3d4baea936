/*
 * Converts between Base64 text and bytes. Decoding gathers four six-bit values into three bytes by
 * hand, to be lenient about its input; encoding is left to OpenSSL.
 */
#include "PemblitCore/Engine/Shell/NodeBase64.h"

#include <openssl/evp.h>

#include <algorithm>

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
        // Four values make 24 bits: "TWFu" gives 19, 22, 5, 46 and so the bytes 77, 97, 110.
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // Three left-over values hold 18 bits, of which the low 2 are dropped; two hold 12, of which
    // the low 4 are dropped, so "TQ" gives 77. A single one has too few bits for a byte and is
    // ignored.
    if (count == 3) {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
    } else if (count == 2) {
        out.push_back(static_cast<uint8_t>(group >> 4));
    }
    return out;
}

std::string NodeBase64::encode(const uint8_t* bytes, size_t count)
{
    std::string out(4 * ((count + 2) / 3), '\0');
    // One call for the whole input: EVP_EncodeBlock takes an int length, so large inputs go in
    // pieces of whole three-byte groups.
    constexpr size_t piece = 3 * (1 << 28);
    size_t written = 0;
    for (size_t at = 0; at < count; at += piece) {
        const size_t length = std::min(piece, count - at);
        // Each piece but the last is a multiple of three, so padding can appear only at the very
        // end. EVP_EncodeBlock also writes a zero byte after its output, which the next piece
        // overwrites or which lands on the string's own terminator.
        written += static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                       bytes + at, static_cast<int>(length)));
    }
    out.resize(written);
    return out;
}

} // namespace pemblit
