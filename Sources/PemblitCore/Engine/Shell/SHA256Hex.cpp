/*
 * Hashes a byte range in one OpenSSL call and spells the sum out in hexadecimal.
 */
#include "PemblitCore/Engine/Shell/SHA256Hex.h"

#include <openssl/sha.h>

namespace pemblit {

std::string SHA256Hex::digest(const uint8_t* bytes, size_t count)
{
    unsigned char sum[SHA256_DIGEST_LENGTH];
    ::SHA256(bytes, count, sum);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * SHA256_DIGEST_LENGTH);
    for (unsigned char byte : sum) {
        // The high half goes first: 0xA7 becomes 'a', then '7'.
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

} // namespace pemblit
