/*
 * Hands the bytes to OpenSSL's one-shot SHA1(), which fills the 20-byte digest.
 */
#include "PemblitCore/Voice/SHA1.h"

#include <openssl/sha.h>

namespace pemblit {

SHA1::Digest SHA1::digest(const uint8_t* bytes, size_t count)
{
    Digest out;
    ::SHA1(bytes, count, out.data());
    return out;
}

} // namespace pemblit
