/*
 * Checks character classes, code point splitting, canonicalization and lower casing, partly by
 * running through whole ranges and partly on fixed cases. The class test holds three sources of
 * the same fact against each other: the regex classes, isSpace and trim. The last test sends the
 * code points known to our Unicode data to Node.js in one batch through askNode, and forgives
 * answers that use characters our data does not know.
 */
#include "PemblitCore/JS/JSRegex.h"
#include "PemblitCore/JS/JSText.h"

#include "Support/NodeOracle.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <unicode/uchar.h>
#include <vector>

namespace pemblit::stringtest {
// Defined in JSStringTests.cpp.
std::vector<std::string> askNode(const std::vector<std::string>& requests);
// These declarations repeat the definitions by hand, so a change to a signature has to be made in
// both places.
std::string hex(const JSString& s);
} // namespace pemblit::stringtest

using namespace pemblit;
using namespace pemblit::stringtest;

namespace {

JSString units(std::u16string_view u) { return JSString(u); }

TEST(JSTextClasses, SpaceClassesAgreeWithIsSpaceOnEveryUnit)
{
    // The anchors make a class match only if it takes the whole one-unit string.
    JSRegex space(std::string("^") + JSText::spaceClass + "$");
    JSRegex nonSpace(std::string("^") + JSText::nonSpaceClass + "$");
    int spaces = 0;
    // The counter is wider than a code unit; a char16_t would wrap from FFFF to 0 and the loop
    // would never end.
    for (uint32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        char16_t unit = static_cast<char16_t>(u);
        JSString s(&unit, 1);
        bool isSpace = JSText::isSpace(unit);
        spaces += isSpace;
        ASSERT_EQ(space.test(s), isSpace) << std::hex << u;
        ASSERT_EQ(nonSpace.test(s), !isSpace) << std::hex << u;
        ASSERT_EQ(JSString(&unit, 1).trim().isEmpty(), isSpace) << std::hex << u;
    }
    // The tally is 5 controls from U+0009 to U+000D, U+0020, U+00A0, U+1680, the 11 from U+2000 to
    // U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
    EXPECT_EQ(spaces, 25);
    EXPECT_FALSE(JSText::isSpace(0x85));
    EXPECT_FALSE(JSText::isSpace(0x180E));
}

TEST(JSTextClasses, SmallClasses)
{
    for (uint32_t u = 0; u < 0x10000; ++u) {
        char16_t c = static_cast<char16_t>(u);
        bool ascii = u < 0x80;
        // The range test comes first because the C functions accept only values that fit in an
        // unsigned char, or EOF.
        bool digit = ascii && std::isdigit(static_cast<int>(u));
        EXPECT_EQ(JSText::isDigit(c), digit) << u;
        EXPECT_EQ(JSText::isWord(c), ascii && (std::isalnum(static_cast<int>(u)) || u == '_')) << u;
        EXPECT_EQ(JSText::isLineTerminator(c), u == 0x0A || u == 0x0D || u == 0x2028 || u == 0x2029) << u;
    }
}

TEST(JSTextCodePoints, PairsJoinAndLoneSurrogatesStand)
{
    using List = std::vector<uint32_t>;
    EXPECT_EQ(JSText::codePoints(units(u"\xD83D" u"a")), (List{0xD83D, 'a'}));
    // D83D and DE00 give 10000 + (3D << 10) + 200 = 1F600 in hex. The second DE00 has no high half
    // left to join, and the D800 at the end has no low half.
    EXPECT_EQ(JSText::codePoints(units(u"\U0001F600\xDE00\xD800")), (List{0x1F600, 0xDE00, 0xD800}));
    EXPECT_EQ(JSText::codePoints(units(u"\xDBFF\xDFFF")), (List{0x10FFFF}));
    EXPECT_EQ(JSText::codePoints(JSString()), List{});

    EXPECT_EQ(JSText::countLetters(units(u"\xD83D" u"a")), 1u);
    // The letters are a, b and U+10400, the last counting once although it takes two units. With
    // numbers included, 1, U+0661 and U+2460 are added, which makes 6; the space does not count.
    EXPECT_EQ(JSText::countLetters(units(u"ab1\u0661\u2460 \U00010400")), 3u);
    EXPECT_EQ(JSText::countLetters(units(u"ab1\u0661\u2460 \U00010400"), true), 6u);
    // Values past U+10FFFF and lone surrogates must answer false instead of being looked up as
    // characters.
    EXPECT_FALSE(JSText::isLetter(0x110000));
    EXPECT_FALSE(JSText::isLetter(0xD800));
    EXPECT_FALSE(JSText::isNumber(0xDFFF));
    EXPECT_FALSE(JSText::isNumber(0xFFFFFFFF));
}

TEST(JSTextCanonicalize, FixedCases)
{
    EXPECT_EQ(JSText::canonicalize(0x017F), 0x017F); // long s would land in ASCII
    EXPECT_EQ(JSText::canonicalize(0x0131), 0x0131); // dotless i likewise
    EXPECT_EQ(JSText::canonicalize(0x00DF), 0x00DF); // sharp s maps to two letters
    EXPECT_EQ(JSText::canonicalize(0x00E0), 0x00C0);
    // The mapping goes towards upper case, and units without a case, such as the bracket, stay as
    // they are.
    EXPECT_EQ(JSText::canonicalize(u'a'), u'A');
    EXPECT_EQ(JSText::canonicalize(u'['), u'[');
    EXPECT_EQ(JSText::canonicalize(0x00B5), 0x039C);
    EXPECT_EQ(JSText::canonicalize(0xD800), 0xD800);
    EXPECT_EQ(JSText::canonicalize(0xDFFF), 0xDFFF);
}

TEST(JSTextLowercase, PlatformTextOverload)
{
    EXPECT_EQ(JSText::lowercase(std::string("ΟΔΥΣΣΕΥΣ")), "οδυσσευς");
    EXPECT_EQ(JSText::lowercase(std::string("\xC4\xB0")), "i\xCC\x87"); // U+0130
    EXPECT_EQ(JSText::lowercase(std::string("ABC def")), "abc def");
    // The first sigma follows a letter and ends its word, so it takes the final form; the second
    // stands alone after a space and does not.
    EXPECT_EQ(JSText::lowercase(std::u16string_view(u"AΣ Σ")), u"aς σ");
}

// Every code point assigned in both our Unicode data and Node's (ICU's is the older) gets
// the same letter/number class, lower case, NFKC and Canonicalize as Node gives it.
TEST(JSTextOracle, EveryAssignedCodePointMatchesNode)
{
    PEMBLIT_SKIP_WITHOUT_NODE();
    std::vector<std::string> requests;
    std::vector<std::string> ours;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED)
            continue;
        UVersionInfo age;
        u_charAge(static_cast<UChar32>(c), age);
        // ICU gives an age of 0 to code points that no Unicode version has assigned.
        if (age[0] == 0)
            continue;
        if (u_charType(static_cast<UChar32>(c)) == U_PRIVATE_USE_CHAR && c > 0xFFFF)
            continue; // the private-use planes add nothing but size
        std::u16string text;
        if (c < 0x10000) {
            text += static_cast<char16_t>(c);
        } else {
            // Above U+FFFF the character is written as a pair: U+10400 less 10000 is 400 in hex,
            // whose upper part 1 gives D801 and lower part 0 gives DC00.
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        JSString s(text);
        std::string kind = JSText::isLetter(c) ? "L" : JSText::isNumber(c) ? "N" : "-";
        // Canonicalize works on a single unit, so characters beyond U+FFFF keep the dash. Four
        // digits and the terminator fit in the buffer.
        char canon[8] = "-";
        if (c < 0x10000)
            std::snprintf(canon, sizeof canon, "%04x", JSText::canonicalize(static_cast<char16_t>(c)));
        requests.push_back("char " + std::to_string(c));
        // The order and the spaces must match the oracle's answer, since the lines are compared as
        // text: class, lower case, NFKC, canonical unit.
        ours.push_back(kind + " " + hex(s.toLowerCase()) + " " + hex(s.normalizeNFKC()) + " " + canon);
    }
    // Node's newer data may pair an old character with one assigned since (a new capital
    // letter, say); such answers are beyond our data and are left out.
    auto beyondOurData = [](const std::string& answer) {
        // Starts behind the class letter and its space, then reads four hex digits at a time and
        // steps over separators one by one.
        for (size_t i = 2; i + 4 <= answer.size();) {
            if (!std::isxdigit(static_cast<unsigned char>(answer[i]))) {
                ++i;
                continue;
            }
            auto unit = static_cast<UChar32>(std::stoul(answer.substr(i, 4), nullptr, 16));
            // Surrogates are passed over, because half a pair does not tell which character it
            // belongs to.
            if ((unit < 0xD800 || unit > 0xDFFF) && u_charType(unit) == U_UNASSIGNED)
                return true;
            i += 4;
        }
        return false;
    };
    auto answers = askNode(requests);
    // Stops after 20 real differences; forgiven answers do not count towards the limit.
    int failures = 0;
    for (size_t i = 0; i < answers.size() && failures < 20; ++i) {
        if (answers[i] != ours[i] && !beyondOurData(answers[i])) {
            ++failures;
            ADD_FAILURE() << requests[i] << ": ours " << ours[i] << ", node " << answers[i];
        }
    }
}

} // namespace
