/*
 * Checks the UTF-16 string type, first on fixed cases with written-out answers and then against
 * Node.js. The oracle tests collect request lines and our own results in two parallel lists, and
 * check() sends the requests in one batch and compares by index. Text travels as hex, so lone
 * surrogates, control characters and spaces survive the line-based exchange. askNode and hex have
 * external linkage because the text tests declare and use them too.
 */
#include "PemblitCore/JS/JSString.h"

#include "Support/NodeOracle.h"
#include "Support/OracleText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace pemblit::stringtest {

// --- Node.js as the oracle (shared with the text and regex tests) ------------------------

// Runs oracles/strings.js over the request lines; one answer per request, in order.
std::vector<std::string> askNode(const std::vector<std::string>& requests)
{
    auto answers = testsupport::NodeOracle::expectAnswers(
        testsupport::NodeOracle::source("Sources/PemblitCore/JS/Tests/oracles/strings.js"), requests);
    EXPECT_EQ(answers.size(), requests.size()) << "node gave no usable answer";
    // A wrong count has been reported by now. Padding with empty strings, or cutting, lets callers
    // index the answers by request number without running off the end.
    answers.resize(requests.size());
    return answers;
}

std::string hex(const JSString& s)
{
    return testsupport::OracleText::hexUnits(s.view());
}

std::string hexBytes(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned because plain char may be signed: a byte such as 0xC3 would
    // then be negative and its shifted value would index before the digits. As written it gives
    // "c3".
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// A JSON list of hex strings, as the oracle writes it.
std::string hexList(const std::vector<JSString>& pieces)
{
    // An empty list gives [] and a list with one empty string gives [""], so the two outcomes of
    // splitting an empty string stay distinct.
    std::string out = "[";
    for (size_t i = 0; i < pieces.size(); ++i)
        out += (i ? ",\"" : "\"") + hex(pieces[i]) + "\"";
    return out + "]";
}

// Takes UTF-16 literals, which can hold lone surrogates; narrow literals cannot express those as
// valid UTF-8.
JSString units(std::u16string_view u) { return JSString(u); }

} // namespace pemblit::stringtest

using namespace pemblit;
using namespace pemblit::stringtest;

namespace {

// --- Fixed cases ----------------------------------------------------------------------------

TEST(JSStringBasics, SliceClampsLikeECMAScript)
{
    JSString s("abcde");
    // Negative positions count from the end and are then clamped: -3 becomes 5 - 3 = 2, while -10
    // becomes -5 and is raised to 0. An end that lies before the start gives the empty string.
    EXPECT_EQ(s.slice(-3), JSString("cde"));
    EXPECT_EQ(s.slice(2, 1), JSString());
    EXPECT_EQ(s.slice(0, -10), JSString());
    EXPECT_EQ(s.slice(-10), s);
    EXPECT_EQ(s.slice(1, -1), JSString("bcd"));
    EXPECT_EQ(s.slice(7), JSString());
    EXPECT_EQ(s.slice(3, 99), JSString("de"));
    // A slice covering the whole string is the string itself, not a copy.
    EXPECT_EQ(s.slice(0).data(), s.data());
    // -5 becomes 0 and 5 is the length, so this also covers the whole string and must share its
    // storage.
    EXPECT_EQ(s.slice(-5, 5).data(), s.data());
}

TEST(JSStringBasics, TrimUsesTheECMAScriptSpaceSet)
{
    JSString padded(u"\uFEFF\u3000\u2028\u00A0 x y\t\n\uFEFF");
    EXPECT_EQ(padded.trim(), JSString("x y"));
    // U+0085 and U+200B look like spaces but are not in the ECMAScript set, so they must stay.
    EXPECT_EQ(units(u"\u0085x\u200B").trim(), units(u"\u0085x\u200B"));
    EXPECT_EQ(units(u" \t\u3000\r\n").trim(), JSString());
    JSString clean("x");
    // With nothing to cut off, the result shares the storage of the original.
    EXPECT_EQ(clean.trim().data(), clean.data());
}

TEST(JSStringBasics, SearchEdges)
{
    JSString s("abcab");
    // An empty needle is found at the start position after clamping: 7 is lowered to the length 5,
    // and -3 is raised to 0.
    EXPECT_EQ(s.indexOf("", 7), 5);
    EXPECT_EQ(s.indexOf("", -3), 0);
    EXPECT_EQ(s.indexOf("ab", -4), 0);
    EXPECT_EQ(s.indexOf("ab", 1), 3);
    EXPECT_EQ(s.indexOf("abx"), -1);
    EXPECT_EQ(s.indexOf("b", 5), -1);
    EXPECT_EQ(s.lastIndexOf(""), 5);
    EXPECT_EQ(s.lastIndexOf("ab"), 3);
    // The needle is longer than the text, where length minus needle length would wrap around in
    // unsigned arithmetic.
    EXPECT_EQ(s.lastIndexOf("abcabc"), -1);
    EXPECT_TRUE(s.includes("ca"));
    EXPECT_TRUE(s.startsWith("") && s.endsWith("") && s.startsWith("abc") && s.endsWith("ab"));
    EXPECT_FALSE(s.startsWith("abcabx") || s.endsWith("xab") || JSString().startsWith("a"));
}

TEST(JSStringBasics, SplitAndJoin)
{
    using List = std::vector<JSString>;
    // An empty string split by a separator is a list of one empty string, but split by the empty
    // string it is an empty list.
    EXPECT_EQ(JSString().split(","), List{JSString()});
    EXPECT_EQ(JSString().split(""), List{});
    // An empty separator cuts between code units and not between characters, so the pair falls
    // into its two surrogates.
    EXPECT_EQ(units(u"\U0001F600").split(""), (List{units(u"\xD83D"), units(u"\xDE00")}));
    EXPECT_EQ(JSString("a,b,,c").split(","), (List{"a", "b", "", "c"}));
    EXPECT_EQ(JSString(",a,").split(","), (List{"", "a", ""}));
    // Matches do not overlap: the first covers units 0 and 1, the search goes on at 2, and a
    // single "a" is left.
    EXPECT_EQ(JSString("aaa").split("aa"), (List{"", "a"}));
    EXPECT_EQ(joined({}, "-"), JSString());
    EXPECT_EQ(joined({"a"}, "-"), JSString("a"));
    EXPECT_EQ(joined({"a", "", "b"}, "--"), JSString("a----b"));
    // The expected text is that of splitting and joining again: "abc" falls into a, b, c, so the
    // dash appears between the units and not at the ends.
    EXPECT_EQ(JSString("abc").replacingAll("", "-"), JSString("a-b-c"));
    EXPECT_EQ(JSString().replacingAll("", "-"), JSString());
    EXPECT_EQ(JSString("aaaa").replacingAll("aa", "b"), JSString("bb"));
    // Both arguments are plain text; dollar sequences have no special meaning in the replacement.
    EXPECT_EQ(JSString("x$1y").replacingAll("$1", "$&"), JSString("x$&y"));
}

TEST(JSStringBasics, OrderingIsByCodeUnit)
{
    JSString pair = units(u"\U0001F600"); // D83D DE00
    JSString fullWidthA = units(u"\uFF21");
    // By code point U+1F600 is the larger, but the comparison sees its first unit D83D, which is
    // below FF21.
    EXPECT_LT(pair, fullWidthA);
    EXPECT_LT(JSString(), JSString("\x01"));
    EXPECT_LT(JSString("ab"), JSString("abc"));
    EXPECT_GT(JSString("b"), JSString("abc"));
    EXPECT_LE(JSString("ab"), JSString("ab"));
    EXPECT_GE(JSString("ab"), JSString("ab"));
    EXPECT_FALSE(JSString("ab") < JSString("ab"));
}

TEST(JSStringBasics, EqualityAndHashCoverEveryUnit)
{
    std::unordered_set<JSString> set;
    set.insert(units(u"a\xD800"));
    set.insert(units(u"a\xDC00"));
    set.insert(JSString("a"));
    // The explicit length keeps the zero unit in the string, so it differs from the plain "a". The
    // second "a" is the only duplicate, which leaves 4 of the 5.
    set.insert(JSString(std::string("a\0", 2)));
    set.insert(JSString("a"));
    EXPECT_EQ(set.size(), 4u);
    // Equal strings must hash alike no matter how they were built, or lookups in unordered
    // containers would miss them.
    EXPECT_EQ(JSString("abc").hash(), (JSString("ab") + JSString("c")).hash());
    EXPECT_NE(JSString("abc"), JSString("abd"));
}

TEST(JSStringBasics, ConcatenationAndCopies)
{
    JSString a("ab");
    JSString b = a;
    b += "cd";
    EXPECT_EQ(a, JSString("ab")); // value semantics: the copy changed, not the original
    EXPECT_EQ(b, JSString("abcd"));
    EXPECT_EQ(a + JSString(), a);
    EXPECT_EQ(JSString() + a, a);
    EXPECT_EQ(b.length(), 4u);
    EXPECT_TRUE(JSString().isEmpty());
}

TEST(JSStringBasicsDeathTest, SubscriptOutsideTheStringStops)
{
    JSString s("ab");
    EXPECT_EQ(s[1], u'b');
    // Index 2 equals the length and is already outside. The empty pattern accepts any message, so
    // only the end of the process is checked.
    EXPECT_DEATH((void)s[2], "");
}

TEST(JSStringBasics, LowerCaseKeepsLoneSurrogatesAndFinalSigma)
{
    // The literals are split so that the hex escape does not take the letter B, which is a hex
    // digit, as part of itself.
    EXPECT_EQ(units(u"A\xD800" u"B").toLowerCase(), units(u"a\xD800" u"b"));
    // One unit becomes two here, so the result can be longer than the input.
    EXPECT_EQ(units(u"\xDC00\u0130").toLowerCase(), units(u"\xDC00i\u0307"));
    EXPECT_EQ(units(u"ΟΔΥΣΣΕΥΣ").toLowerCase(), units(u"οδυσσευς"));
    // Without a letter before it, a sigma at the end is still written in the ordinary form.
    EXPECT_EQ(units(u"Σ").toLowerCase(), units(u"σ"));
    // The full stop is skipped when looking for the next letter: B follows, so the sigma is not
    // final. In the next case nothing follows and it is.
    EXPECT_EQ(units(u"AΣ.B").toLowerCase(), units(u"aσ.b"));
    EXPECT_EQ(units(u"AΣ.").toLowerCase(), units(u"aς."));
    // A lone surrogate cuts the context: the sigma is not seen after a letter.
    EXPECT_EQ(units(u"A\xD800Σ").toLowerCase(), units(u"a\xD800σ"));
    JSString lower("already lower");
    EXPECT_EQ(lower.toLowerCase().data(), lower.data());
    EXPECT_EQ(JSString("MiXeD 123").toLowerCase(), JSString("mixed 123"));
}

TEST(JSStringBasics, NormalizeNFKC)
{
    // Compatibility characters are replaced too: the ligature turns into two letters, the
    // full-width A into the ASCII one.
    EXPECT_EQ(units(u"\uFB01").normalizeNFKC(), JSString("fi"));
    EXPECT_EQ(units(u"\uFF21").normalizeNFKC(), JSString("A"));
    EXPECT_EQ(units(u"e\u0301").normalizeNFKC(), units(u"\u00E9"));
    // The lone surrogate separates the runs, so the accent does not combine across it.
    EXPECT_EQ(units(u"e\xD800\u0301").normalizeNFKC(), units(u"e\xD800\u0301"));
    JSString ascii("plain");
    EXPECT_EQ(ascii.normalizeNFKC().data(), ascii.data());
}

TEST(JSStringBasics, UTF8RoundTripAndRepair)
{
    // The four characters need 1, 2, 3 and 4 bytes in UTF-8, 10 in total, so each encoded length
    // is covered.
    JSString text = units(u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(JSString(text.utf8()), text);
    EXPECT_EQ(text.utf8(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(units(u"\xD800x\xDC00").utf8(), "\xEF\xBF\xBDx\xEF\xBF\xBD");
    // In this order the halves form no pair, so each is replaced separately.
    EXPECT_EQ(units(u"\xDC00\xD800").string(), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // The first two bytes of a three-byte sequence are a valid beginning and count as one error,
    // so they give one replacement character and not two.
    EXPECT_EQ(JSString::fromUTF8("\xE2\x82", 2), units(u"\uFFFD"));
    EXPECT_EQ(units(u"a\"\n\xD800").debugDescription(), "\"a\\\"\\n\\ud800\"");
}

// --- Node.js as the oracle ------------------------------------------------------------------

class JSStringOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Standing in SetUp, the condition applies to each test of the fixture without being
        // repeated.
        PEMBLIT_SKIP_WITHOUT_NODE();
    }
    // Sends every request, then compares each answer with what our side computed.
    void check()
    {
        // askNode returns as many answers as there were requests, so the index is valid in the
        // three lists.
        auto answers = askNode(m_requests);
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(m_expected[i], answers[i]) << "request: " << m_requests[i];
        m_requests.clear();
        m_expected.clear();
    }
    // Our result is computed by the caller at once, but nothing is compared until check() runs; a
    // test that leaves out that call would pass without testing anything.
    void add(std::string request, std::string ours)
    {
        m_requests.push_back(std::move(request));
        m_expected.push_back(std::move(ours));
    }

private:
    std::vector<std::string> m_requests;
    std::vector<std::string> m_expected;
};

TEST_F(JSStringOracle, DecodesMalformedUTF8LikeNode)
{
    // The fixed inputs include stray continuation bytes, overlong forms such as C0 AF, encoded
    // surrogates such as ED A0 80, values past U+10FFFF and sequences cut short. The one with a
    // zero byte is built with its length, since a C string would end there.
    std::vector<std::string> inputs = {
        "\x80", "\xBF\x80", "\xC0\xAF", "\xC1\xBF", "\xC2", "\xC2\x41", "\xDF\xBF", "\xE0\x80\x80",
        "\xE0\x9F\xBF", "\xE0\xA0\x80", "\xE1\x80", "\xE1\x80\x41", "\xED\x9F\xBF", "\xED\xA0\x80",
        "\xED\xBF\xBF", "\xEF\xBF\xBF", "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xF0\x90\x80",
        "\xF0\x90", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80",
        "\xFE\xFF", "a\xF1\x80\x80\xE1\x80\xC2" "b", std::string("\0\x7F", 2), "\xEF\xBB\xBFx",
    };
    // Random bytes weighted towards lead and continuation bytes find the rest.
    std::mt19937 random(1234);
    const unsigned char interesting[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF,
                                         0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        int length = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < length; ++k) {
            // Three bytes in four come from the table of boundary values. Uniform bytes alone
            // would seldom form a sequence that fails only at its second or third byte.
            bool pick = random() % 4 != 0;
            bytes += static_cast<char>(pick ? interesting[random() % sizeof interesting] : random() % 256);
        }
        inputs.push_back(bytes);
    }
    for (const auto& bytes : inputs)
        add("utf8 " + hexBytes(bytes), hex(JSString::fromUTF8(bytes.data(), bytes.size())));
    check();
}

TEST_F(JSStringOracle, EncodesUTF8LikeNode)
{
    std::mt19937 random(99);
    // The values lie on both sides of the points where the UTF-8 length changes and where the
    // surrogate ranges begin and end. Random neighbours produce proper pairs as well as lone
    // halves.
    const char16_t alphabet[] = {u'a', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF,
                                 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    for (int i = 0; i < 500; ++i) {
        std::u16string s;
        int length = static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k)
            s += alphabet[random() % std::size(alphabet)];
        JSString js(s);
        add("bytes " + hex(js), hexBytes(js.utf8()));
    }
    check();
}

// Random short strings over a small alphabet (spaces, surrogates, letters) for the pure
// operations, so that every clamp and boundary comes up.
TEST_F(JSStringOracle, OperationsMatchNodeOnRandomStrings)
{
    std::mt19937 random(7);
    const char16_t alphabet[] = {u'a', u'b', u' ', u'\t', 0xA0, 0x85, 0x200B, 0xFEFF, 0x3000,
                                 0x2028, 0xD83D, 0xDE00, 0xFF21, 0xE000};
    auto make = [&](int most) {
        std::u16string s;
        int length = static_cast<int>(random() % static_cast<unsigned>(most + 1));
        for (int k = 0; k < length; ++k)
            s += alphabet[random() % 6 == 0 ? random() % std::size(alphabet) : random() % 3];
        return JSString(s);
    };
    // The range is -8 to 8 while the strings have at most 7 units, so positions fall outside at
    // both ends.
    auto number = [&] { return static_cast<int64_t>(random() % 17) - 8; };
    for (int i = 0; i < 400; ++i) {
        JSString s = make(7), t = make(2), r = make(2);
        int64_t a = number(), b = number();
        add("trim " + hex(s), hex(s.trim()));
        // Sent once without an end and once with one, because a missing end means the length and
        // not some number.
        add("slice " + hex(s) + " " + std::to_string(a), hex(s.slice(a)));
        add("slice " + hex(s) + " " + std::to_string(a) + " " + std::to_string(b), hex(s.slice(a, b)));
        add("indexOf " + hex(s) + " " + hex(t) + " " + std::to_string(a), std::to_string(s.indexOf(t, a)));
        add("lastIndexOf " + hex(s) + " " + hex(t), std::to_string(s.lastIndexOf(t)));
        add("split " + hex(s) + " " + hex(t), hexList(s.split(t)));
        add("replaceAll " + hex(s) + " " + hex(t) + " " + hex(r), hex(s.replacingAll(t, r)));
        // Uses only the less-than and equality operators, so the request also shows whether these
        // two agree with each other.
        int order = s < t ? -1 : s == t ? 0 : 1;
        add("compare " + hex(s) + " " + hex(t), std::to_string(order));
    }
    check();
}

TEST_F(JSStringOracle, CaseMappingAndNormalizationMatchNode)
{
    // The Greek entries place a capital sigma before, after and between letters, marks, digits,
    // punctuation and lone surrogates, which decide between its two small forms. The later ones
    // exercise ligatures, composed and decomposed marks, Hangul and characters beyond U+FFFF.
    const std::u16string cases[] = {
        u"ΟΔΥΣΣΕΥΣ", u"Σ", u"ΑΣ", u"ΑΣ.Β", u"ΑΣ.", u"Α\u0301Σ", u"ΑΣ\u0301", u"ΑΣ\u0301Β", u"Σ\u0345",
        u"\u0345Σ", u"Α.Σ", u"ΑΣΣ", u"1Σ", u"ΑΣ1", u"ΑΣ'Β", u"Σ\xD800", u"Α\xDC00Σ", u"\u0130STANBUL",
        u"ẞ\u1E9E", u"ǅǄǆ", u"\u2160\u24B6", u"\U00010400\U0001E900", u"ΌΣΟ ΣΟΦΌΣ", u"I\u0307J\u0301",
        u"\uFB01\uFF21\u2460\u00BD\u3000\u33A1", u"\u1100\u1161\u11A8", u"\uAC00\u11A8", u"Å\u030A",
        u"a\u0328\u0301", u"\xD800\u0301", u"\uFDFA", u"\u0F77", u"x\xDBFF\xDFFFy",
    };
    for (const auto& text : cases) {
        JSString s(text);
        add("lower " + hex(s), hex(s.toLowerCase()));
        add("nfkc " + hex(s), hex(s.normalizeNFKC()));
    }
    check();
}

} // namespace
