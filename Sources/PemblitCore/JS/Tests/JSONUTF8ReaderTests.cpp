// The UTF-8 reader works on bytes without decoding the text first; it must agree with the
// reader over decoded units on values and on failure positions.
#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <string>

using namespace pemblit;

namespace {

std::string outcome(const JSValue& v) { return "v " + JSON::stringifyUTF8(v); }

std::string viaBytes(const std::string& bytes) {
    try {
        return outcome(JSON::parseUTF8(bytes.data(), bytes.size()));
    } catch (const JSONSyntaxError& e) {
        return "e " + std::to_string(e.position);
    }
}

std::string viaUnits(const std::string& bytes) {
    try {
        return outcome(JSON::parse(JSString::fromUTF8(bytes)));
    } catch (const JSONSyntaxError& e) {
        return "e " + std::to_string(e.position);
    }
}

TEST(JSONUTF8Reader, AgreesWithTheUnitReader) {
    const std::string cases[] = {
        "\"caf\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80\"",  // 2-, 3- and 4-byte characters
        "[\"\xF0\x9F\x98\x80\"x]",                         // position after a surrogate pair: 5
        "\"a\xFF\"", "\"\xE2\x82\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"",  // ill-formed: U+FFFD
        "[\"\xC3\xA9\\n\xE6\x9D\xB1\\u00e9\\\"\"]",        // escapes between non-ASCII runs
        "\xEF\xBB\xBF{}", "[1,\xC3\xA9]", "{\"\xC3\xA9\":1} \xE6\x9D\xB1",  // non-ASCII outside strings
        "[\"\xE6\x9D\xB1\\u12\"]", "[\"\xE6\x9D\xB1\\x\"]", "\"\xE6\x9D\xB1",   // failures after non-ASCII
        "\"0123456789abcdef\xC3\xA9 0123456789abcdef\\t0123456789abcdef\xC3\"",  // block edges
        "[12345678,123456789,1234567890123456789,12345678901234567890,0.1234567812345678,-0.0]",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(viaBytes(text), viaUnits(text)) << text;
}

} // namespace
