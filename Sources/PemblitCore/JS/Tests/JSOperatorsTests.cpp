/*
 * Checks number conversion, property reads, equality, rest copies, and the jsUnique and jsMax
 * helpers against the results JavaScript gives. Number conversion is tested twice: against a fixed
 * table of known doubles, and against Node on the texts from literalTable and randomLiterals.
 * Doubles whose sign of zero or NaN matters go through sameDouble, because a plain comparison
 * would take -0 for 0 and reject NaN. Calls expected to throw go through thrownMessage, which
 * turns the error into text to compare.
 */
#include "PemblitCore/JS/JSOperators.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSValue.h"
#include "NumbersOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace pemblit;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double number(const JSString& s) { return JSValue::stringToNumber(s); }

// Same double, bit for bit (NaN matches NaN, -0 does not match +0).
::testing::AssertionResult sameDouble(double actual, double expected)
{
    // NaN is unequal to itself, so this case must be settled before the == below, which would
    // report two NaNs as a mismatch.
    if (std::isnan(actual) && std::isnan(expected))
        return ::testing::AssertionSuccess();
    // 0.0 == -0.0 is true, so the sign bits are compared as well.
    if (actual == expected && std::signbit(actual) == std::signbit(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << test::bitsText(actual) << ", want "
                                         << test::bitsText(expected);
}

// A body that throws nothing yields a marker text, so a missing error shows up as an ordinary text
// mismatch. Only JSError is caught; an exception of another type leaves this function and fails
// the test by itself.
std::string thrownMessage(const std::function<void()>& body)
{
    try {
        body();
    } catch (const JSError& error) {
        return error.description();
    }
    return "(nothing thrown)";
}

// Texts on the edges of the numeric-literal grammar; each is also checked against Node.
std::vector<JSString> literalTable()
{
    // Several entries sit just beside a rounding limit. Half of the smallest double lies between
    // 2.4703282292062327e-324, which rounds to 0, and 2.4703282292062328e-324, which rounds up to
    // 5e-324. 9007199254740993 is 2^53 + 1, a tie that goes to the even 9007199254740992, while
    // the same number with a tiny fraction added must go up to 9007199254740994.
    std::vector<JSString> table = {
        "", "   ", " \n\t42\r\n ", "+Infinity", "Infinity", "-Infinity", "infinity", "INF", "inf", "nan",
        "NaN", "0x10", "0X1F", "0b11", "0B11", "0o17", "0O17", "0x1G", "-0x10", "+0x10", "0x", "0b", "0o",
        "0b102", "0o8", "0x.1", "0x1p3", "0xffffffffffffffff", ".5", "5.", ".", "-.5", "+.5", "-5.", "e5",
        "1e", "1e+", "1e-", "1e3", "1E3", "1e+3", "1e-3", ".e1", "1.e1", ".1e1", "1_000", "1 2", "12px",
        "00012", "-0", "+0", "-0.0", "0.0e-5", "++1", "--1", "+-1", "1e400", "-1e400", "1e-400", "-1e-400",
        "5e-324", "2e-324", "3e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
        "2.2250738585072011e-308", "2.2250738585072014e-308", "1.7976931348623157e308",
        "1.7976931348623158e308", "1.7976931348623159e308", "9007199254740993", "9007199254740995",
        "9007199254740993.000000000000000000001", "0.1", "0.30000000000000004",
        "123456789012345678901234567890",
        "1e0000000000000000000001", "0e999999999999", "0.0000000000000000000000000000001e31", "1,5", "1.5.5",
        "١٢", "１２", "0x１", "Infinityx", " Infinity ", "+ 1", "1 e5", "e", "E", "-", "+", "0.", "00.00",
    };
    // Surrounding white space: every ECMAScript space is trimmed, U+0085 and U+180E are not.
    for (char16_t space : {u'\u00a0', u'\u1680', u'\u2000', u'\u200a', u'\u2028', u'\u2029', u'\u202f',
                           u'\u205f', u'\u3000', u'\ufeff', u'\u000b', u'\u000c', u'\u0085', u'\u180e',
                           u'\u200b'}) {
        // Each space is tried after a decimal text and before a hex one, so trimming is covered at
        // both ends and ahead of a radix prefix.
        std::u16string text = u"7";
        text.push_back(space);
        table.emplace_back(text);
        table.emplace_back(std::u16string(1, space) + u"0x1f");
    }
    table.emplace_back(std::u16string(u"1\xD800"));    // lone lead surrogate
    table.emplace_back(std::u16string(u"\xDC00 12")); // lone trail surrogate
    // The NUL is added as a counted character, because a string built from a plain literal pointer
    // would end at it and lose the 1.
    table.emplace_back(std::u16string(1, u'\0') + u"1");
    return table;
}

std::string randomDigits(std::mt19937_64& random, size_t count, int radix)
{
    // Positions 0 to 15 serve each radix up to 16; positions 16 to 21 repeat the hex letters in
    // upper case.
    static const char digits[] = "0123456789abcdefABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        size_t d = random() % static_cast<unsigned>(radix);
        // Adding 6 moves a letter to its upper-case twin: 11 is 'b' and 17 is 'B'. The extra
        // random draw happens only for hex letters, so changing this condition shifts all later
        // draws.
        if (radix == 16 && d >= 10 && random() % 2)
            d += 6; // upper-case letters too
        out.push_back(digits[d]);
    }
    return out;
}

// Long hex, octal and binary literals (the rounding of values past 2^53) and decimal texts of every
// length and exponent, with the signs and dots of the grammar.
std::vector<JSString> randomLiterals()
{
    // The fixed seed makes each run of a build produce the same texts, so a failing literal comes
    // back on the next run.
    std::mt19937_64 random(77031);
    std::vector<JSString> out;
    const struct {
        const char* prefix;
        int radix;
    } radixes[] = {{"0x", 16}, {"0X", 16}, {"0o", 8}, {"0b", 2}};
    for (int i = 0; i < 4000; ++i) {
        const auto& r = radixes[i % 4];
        // Binary bodies may reach 1100 digits so that some pass 2^1024 and overflow to Infinity;
        // for hex, 300 digits are already enough for that.
        size_t length = 1 + random() % (r.radix == 2 ? 1100 : 300);
        std::string body = randomDigits(random, length, r.radix);
        if (i % 5 == 0) { // runs of zeros put the dropped bits on a rounding tie, or just past it
            // Only 0 and 1 are used, so the body is valid in each radix. In binary, 52 zeros
            // between two ones give 2^53 + 1, an exact tie that rounds down to 2^53. The zeros
            // appended next scale the value without moving it off the tie.
            body = "1" + std::string(random() % 70, '0') + (random() % 2 ? "1" : "");
            body += std::string(random() % 9, '0');
        }
        if (i % 7 == 0) // leading zeros are not significant bits
            body = std::string(random() % 20, '0') + body;
        out.emplace_back(std::string(r.prefix) + body);
    }
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        switch (random() % 3) {
        case 0:
            text = "-";
            break;
        case 1:
            text = "+";
            break;
        default:
            break;
        }
        // Every tenth text may have up to 799 integer digits, far more than a double can hold; the
        // others stop at 24.
        size_t integerDigits = random() % (i % 10 == 0 ? 800 : 25);
        size_t fractionDigits = random() % 25;
        text += randomDigits(random, integerDigits, 10);
        // A text with no integer digits always gets a dot. The fraction may be empty too, so a
        // bare "." or "-.e5" can come out, and such malformed texts are wanted here as well.
        if (random() % 2 || integerDigits == 0) {
            text += ".";
            text += randomDigits(random, fractionDigits, 10);
        }
        if (random() % 2) {
            text += random() % 2 ? "e" : "E";
            // Exponents run from -350 to 349, beyond both ends of the double range, so underflow
            // to zero and overflow to Infinity both occur.
            int exponent = static_cast<int>(random() % 700) - 350;
            // std::to_string writes the minus itself, so only a non-negative exponent can take an
            // explicit plus.
            if (exponent >= 0 && random() % 2)
                text += "+";
            text += std::to_string(exponent);
        }
        out.emplace_back(text);
    }
    return out;
}

} // namespace

TEST(JSStringToNumberTests, KnownLiterals)
{
    struct Case {
        const char* text;
        double expected;
    };
    // In the hex rows, 0x20000000000001 is 2^53 + 1 and ties down to 2^53, while 0x20000000000003
    // ties up to 2^53 + 4, the neighbour with the even significand. Just below 2^64 doubles are
    // 2048 apart: 0xfffffffffffffc00 is exactly halfway and goes to 2^64, and one less, ending in
    // bff, falls back to 2^64 - 2048.
    const Case cases[] = {
        {"", 0},
        {" \t\n ", 0},
        {" 42\n", 42},
        {".5", 0.5},
        {"5.", 5},
        {"-0", -0.0},
        {"0X1F", 31},
        {"1e3", 1000},
        {"+Infinity", inf},
        {"0x10", 16},
        {"0b11", 3},
        {"0o17", 15},
        {"00012", 12},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {"-1e-400", -0.0},
        {"5e-324", std::numeric_limits<double>::denorm_min()},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        // Past 2^53 the bits must round once, half to even, not at every digit.
        {"0x20000000000001", 9007199254740992.0},
        {"0x20000000000003", 9007199254740996.0},
        {"0x1fffffffffffff", 9007199254740991.0},
        {"0xfffffffffffffc00", 18446744073709551616.0},
        {"0xfffffffffffffbff", 18446744073709549568.0},
        {"0b100000000000000000000000000000000000000000000000000001000000000001", 36893488147419111424.0},
        {"1_000", NaN},
        {"1 2", NaN},
        {".", NaN},
        {"e5", NaN},
        {"1e", NaN},
        {"0x", NaN},
        {"-0x10", NaN},
        {"0b102", NaN},
        {"0x1G", NaN},
        {"12px", NaN},
        {"infinity", NaN},
        {"INF", NaN},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameDouble(number(c.text), c.expected)) << "text '" << c.text << "'";

    EXPECT_EQ(number(JSString(u"3\u00a0")), 3);
    EXPECT_TRUE(std::isnan(number(JSString(u"3\u0085"))));
    EXPECT_TRUE(std::isnan(number(JSString(u"3\xD800"))));
    // 256 hex digits f make 2^1024 - 1, which is finite as an integer but rounds up past the
    // largest double.
    EXPECT_EQ(number("0x" + std::string(256, 'f')), inf);
}

TEST(JSStringToNumberTests, MatchesNodeOnTableAndRandomLiterals)
{
    if (!test::haveNode())
        GTEST_SKIP() << "node is not on PATH";
    // The first lambda gives our result for a text, the second describes that text. Results are
    // compared as the text of their bits.
    test::expectNodeAgrees(
        test::joined(literalTable(), randomLiterals()), &test::NumbersOracle::addString,
        [](const JSString& t) { return test::bitsText(number(t)); },
        [](const JSString& t) { return "text " + t.debugDescription(); });
}

TEST(JSOperatorsTests, ToNumberByCase)
{
    EXPECT_EQ(JSValue(true).toNumber(), 1);
    EXPECT_EQ(JSValue(false).toNumber(), 0);
    EXPECT_EQ(JSValue(nullptr).toNumber(), 0);
    EXPECT_TRUE(std::isnan(JSValue().toNumber()));
    EXPECT_EQ(JSValue(2.5).toNumber(), 2.5);
    EXPECT_EQ(JSValue(" 0x10 ").toNumber(), 16);
    EXPECT_TRUE(std::isnan(JSValue("abc").toNumber()));
    EXPECT_EQ(JSValue(JSArray()).toNumber(), 0);
    EXPECT_EQ(JSValue::array({7}).toNumber(), 7);
    // Arrays convert by way of their joined text: [[" 8 "]] becomes " 8 " and then 8, [null]
    // becomes "" and then 0, and [1, 2] becomes "1,2", which is not a number.
    EXPECT_EQ(JSValue::array({JSValue::array({" 8 "})}).toNumber(), 8);
    EXPECT_EQ(JSValue::array({nullptr}).toNumber(), 0);
    EXPECT_TRUE(std::isnan(JSValue::array({1, 2}).toNumber()));
    EXPECT_TRUE(std::isnan(JSValue(JSObject()).toNumber()));
    // valueOf holds the number 1 here, not a function, so it has no say in the conversion and the
    // object still gives NaN.
    EXPECT_TRUE(std::isnan(JSValue(JSObject{{"valueOf", 1}}).toNumber()));
}

// Only null and undefined throw on a read; other values without the property give undefined. The
// literals below are split before 'b' because a hex escape swallows each hex digit that follows
// it, and b is one.
TEST(JSOperatorsTests, PropertyReadsThrowV8Texts)
{
    EXPECT_EQ(thrownMessage([] { JSValue(nullptr).property("id"); }),
              "Cannot read properties of null (reading 'id')");
    EXPECT_EQ(thrownMessage([] { JSValue().property("name"); }),
              "Cannot read properties of undefined (reading 'name')");
    // A lone surrogate in the key is repaired; a well-formed pair is kept.
    EXPECT_EQ(thrownMessage([] { JSValue().property(JSString(u"a\xD800" "b\U0001F600")); }),
              "Cannot read properties of undefined (reading 'a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80')");

    JSValue record = JSObject{{"id", 7}, {"length", "x"}};
    EXPECT_EQ(record.property("id"), JSValue(7));
    EXPECT_TRUE(record.property("missing").isUndefined());
    // On an object, "length" is an ordinary key, whereas on strings and arrays it is computed.
    EXPECT_EQ(record.property("length"), JSValue("x"));
    EXPECT_EQ(JSValue("h\u00e9llo").property("length"), JSValue(5));
    EXPECT_EQ(JSValue::array({1, 2}).property("length"), JSValue(2));
    EXPECT_TRUE(JSValue(3).property("length").isUndefined());
    EXPECT_TRUE(JSValue(false).property("x").isUndefined());
}

TEST(JSOperatorsTests, OptionalReadsAndNullishDefault)
{
    EXPECT_TRUE(JSValue(nullptr).optionalProperty("id").isUndefined());
    EXPECT_TRUE(JSValue().optionalProperty("id").isUndefined());
    EXPECT_EQ(JSValue(JSObject{{"id", 1}}).optionalProperty("id"), JSValue(1));

    // Counts the calls of the fallback. It must run once for undefined and once for null, and the
    // count must stay at 2 through the loop below, which shows that it is not evaluated for kept
    // values.
    int runs = 0;
    auto fallback = [&] {
        ++runs;
        return JSValue("fallback");
    };
    EXPECT_EQ(JSValue().orDefault(fallback), JSValue("fallback"));
    EXPECT_EQ(JSValue(nullptr).orDefault(fallback), JSValue("fallback"));
    EXPECT_EQ(runs, 2);
    // These are falsy values plus an empty array: only null and undefined trigger the default. The
    // NaN entry also relies on JSValue's == holding NaN equal to NaN.
    for (const JSValue& kept : {JSValue(0), JSValue(false), JSValue(""), JSValue(NaN), JSValue(JSArray())}) {
        EXPECT_EQ(kept.orDefault(fallback), kept);
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(JSValue(nullptr).orDefault(JSValue(3)), JSValue(3));
    EXPECT_EQ(JSValue("kept").orDefault("other"), JSValue("kept"));
}

TEST(JSOperatorsTests, StrictEqualityAndSameValueZero)
{
    struct Case {
        JSValue a, b;
        bool strict, sameValueZero;
    };
    // The two relations part only in the NaN row. Arrays and objects are unequal under both, even
    // when both sides are empty.
    const Case cases[] = {
        {NaN, NaN, false, true},
        {0.0, -0.0, true, true},
        {1, 1.0, true, true},
        {1, "1", false, false},
        {true, 1, false, false},
        {true, true, true, true},
        {"a", "a", true, true},
        {"a", "b", false, false},
        {nullptr, JSValue(), false, false},
        {nullptr, nullptr, true, true},
        {JSValue(), JSValue(), true, true},
        {JSArray(), JSArray(), false, false},
        {JSObject(), JSObject(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.strictEquals(c.b), c.strict) << c.a << " === " << c.b;
        EXPECT_EQ(c.b.strictEquals(c.a), c.strict) << c.b << " === " << c.a;
        EXPECT_EQ(c.a.sameValueZero(c.b), c.sameValueZero) << c.a << " ~ " << c.b;
    }
    // Even the very same array value is not strictly equal to itself.
    JSValue list = JSValue::array({1});
    EXPECT_FALSE(list.strictEquals(list));
    // The == operator compares contents, which is why EXPECT_EQ can be used on arrays and objects
    // in these tests.
    EXPECT_TRUE(list == list);
}

TEST(JSOperatorsTests, RestObjects)
{
    // Strings are split by UTF-16 unit, so U+1F600 fills two keys, each holding half of a
    // surrogate pair.
    JSObject fromString = JSValue(JSString(u"a\U0001F600")).toObjectForRest();
    ASSERT_EQ(fromString.keys(), (std::vector<JSString>{"0", "1", "2"}));
    EXPECT_EQ(fromString["0"], JSValue("a"));
    EXPECT_EQ(fromString["1"], JSValue(JSString(u"\xD83D")));
    EXPECT_EQ(fromString["2"], JSValue(JSString(u"\xDE00")));

    JSObject fromArray = JSValue::array({"x", JSValue(), nullptr}).toObjectForRest();
    ASSERT_EQ(fromArray.keys(), (std::vector<JSString>{"0", "1", "2"}));
    // An undefined element keeps its key; has() tells it apart from a key that is absent.
    EXPECT_TRUE(fromArray.has("1"));
    EXPECT_TRUE(fromArray["1"].isUndefined());
    EXPECT_TRUE(fromArray["2"].isNull());

    EXPECT_TRUE(JSValue(5).toObjectForRest().isEmpty());
    EXPECT_TRUE(JSValue(true).toObjectForRest().isEmpty());

    JSValue record = JSObject{{"b", 1}, {"a", 2}};
    JSObject copy = record.toObjectForRest();
    copy.set("c", 3);
    EXPECT_EQ(copy.keys(), (std::vector<JSString>{"b", "a", "c"}));
    // Adding "c" to the copy must leave the source with its two entries.
    EXPECT_EQ(record.objectValue()->count(), 2u);

    EXPECT_EQ(thrownMessage([] { JSValue(nullptr).toObjectForRest(); }),
              "Cannot destructure 'null' as it is null.");
    EXPECT_EQ(thrownMessage([] { JSValue().toObjectForRest(); }),
              "Cannot destructure 'undefined' as it is undefined.");
}

TEST(JSOperatorsTests, UniqueKeepsFirstOccurrences)
{
    std::vector<JSValue> unique = jsUnique({1, NaN, 1, NaN, -0.0, 0.0});
    // Stops the test on a wrong size, before the elements are indexed.
    ASSERT_EQ(unique.size(), 3u);
    EXPECT_TRUE(sameDouble(*unique[0].numberValue(), 1));
    EXPECT_TRUE(std::isnan(*unique[1].numberValue()));
    // -0.0 and 0.0 count as duplicates, and the one that came first stays with its sign.
    EXPECT_TRUE(sameDouble(*unique[2].numberValue(), -0.0));

    // Arrays and objects are never duplicates of one another, so both empty arrays and both empty
    // objects stay. null and undefined remain separate, as do "1" and 1.
    std::vector<JSValue> mixed = jsUnique({"a", JSArray(), "a", JSArray(), JSObject(), JSObject(), nullptr,
                                           JSValue(), nullptr, "1", 1, true, true});
    EXPECT_EQ(mixed, (std::vector<JSValue>{"a", JSArray(), JSArray(), JSObject(), JSObject(), nullptr,
                                           JSValue(), "1", 1, true}));
    EXPECT_TRUE(jsUnique({}).empty());
}

TEST(JSOperatorsTests, MaxFollowsMathMax)
{
    // An ordinary > finds the two zeros equal and would keep whichever came first; +0 must win in
    // both orders.
    EXPECT_TRUE(sameDouble(jsMax({-0.0, 0.0}), 0.0));
    EXPECT_TRUE(sameDouble(jsMax({0.0, -0.0}), 0.0));
    EXPECT_TRUE(sameDouble(jsMax({-0.0}), -0.0));
    EXPECT_TRUE(std::isnan(jsMax({1, NaN})));
    EXPECT_TRUE(std::isnan(jsMax({NaN, inf})));
    // With no values the result is -Infinity, the starting point that any number can replace.
    EXPECT_EQ(jsMax({}), -inf);
    EXPECT_EQ(jsMax({-inf}), -inf);
    EXPECT_EQ(jsMax({3, -1, 7, 2}), 7);
}
