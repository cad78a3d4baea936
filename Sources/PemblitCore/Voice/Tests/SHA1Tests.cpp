/*
 * Checks the digest wrapper against known SHA-1 results, and WebSocketClient::acceptValue()
 * against the sample handshake of RFC 6455.
 */
#include "PemblitCore/Voice/SHA1.h"
#include "PemblitCore/Voice/WebSocketClient.h"

#include <gtest/gtest.h>

using namespace pemblit;

namespace {

// Writes two digits per byte, high half first, so 0xda becomes "da" and 20 bytes give 40
// characters.
std::string hex(const SHA1::Digest& digest)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : digest) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

} // namespace

TEST(SHA1Digest, StandardVectors)
{
    // Padding adds at least nine bytes: 55 + 9 fills one 64-byte block exactly, while 56 spills
    // into a second.
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // Lengths around the padding boundary (digests from sha1sum).
        {std::string(55, 'x'), "cef734ba81a024479e09eb5a75b6ddae62e6abf1"},
        {std::string(56, 'x'), "901305367c259952f4e7af8323f480d59f81335b"},
        {std::string(64, 'x'), "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(SHA1::digest(c.input)), c.digest) << c.input.size();
}

TEST(SHA1Digest, AcceptValueOfTheSampleKey)
{
    // The expected text has 28 characters, the Base64 length of a 20-byte digest.
    EXPECT_EQ(WebSocketClient::acceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}
