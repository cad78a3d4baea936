/*
 * Checks the text made from doubles in three ways: a table of fixed expectations, agreement
 * between append and toString, and a comparison with Node.js over a large set of values.
 * edgeValues and randomValues supply the doubles, and text turns one into UTF-8 for comparing.
 * Expectation messages carry the bits of the value, so a failing double can be rebuilt exactly.
 * The Node.js comparison is skipped where node is not available; the other tests need nothing
 * outside the process.
 */
#include "PemblitCore/JS/JSNumber.h"

#include "NumbersOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace pemblit;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Copies the bytes rather than casting a pointer, which would break the aliasing rules. Any
// pattern is accepted, NaNs and infinities included.
double fromBits(uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

std::string text(double x) { return JSNumber::toString(x).utf8(); }

// Values whose layout sits on a rule boundary or at the ends of the double range.
std::vector<double> edgeValues()
{
    std::vector<double> v = {0.0,
                             -0.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             inf,
                             -inf,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             fromBits(0x000fffffffffffffull), // largest subnormal
                             9007199254740992.0,
                             9007199254740993.0,
                             9007199254740991.0,
                             -9007199254740991.0,
                             18446744073709551616.0,
                             9223372036854775808.0,
                             1.0 / 3,
                             0.1 + 0.2};
    // The 300 smallest positive subnormals: pattern b is b times the smallest one, so these values
    // carry very few significant digits.
    for (uint64_t b = 1; b <= 300; ++b)
        v.push_back(fromBits(b));
    // Starts below the smallest subnormal on purpose: 1e-330 reads as 0, so p and -p give both
    // zeros there. At the top, 1e308 * 1.5 is still finite. The two neighbours of each power
    // differ from it in the last bit and so need many more digits than the power itself.
    for (int e = -330; e <= 308; ++e) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "1e%d", e);
        double p = std::strtod(buf, nullptr);
        v.push_back(p);
        v.push_back(-p);
        v.push_back(std::nextafter(p, 0.0));
        v.push_back(std::nextafter(p, inf));
        v.push_back(p * 1.5);
        v.push_back(p * 1.2345678901234567);
    }
    return v;
}

// Random bit patterns (every exponent, subnormals, NaNs) and decimal-looking values.
std::vector<double> randomValues()
{
    std::mt19937_64 random(20240611);
    std::vector<double> v;
    for (int i = 0; i < 60000; ++i)
        v.push_back(fromBits(random()));
    // The mask keeps the sign and the 52 fraction bits and clears the 11 exponent bits, which
    // leaves a subnormal or, if the fraction is 0, a zero.
    for (int i = 0; i < 4000; ++i) // subnormals
        v.push_back(fromBits(random() & 0x800fffffffffffffull));
    std::uniform_int_distribution<int> digitCount(1, 17);
    std::uniform_int_distribution<int> nearExponent(-25, 25);
    std::uniform_int_distribution<int> anyExponent(-340, 308);
    for (int i = 0; i < 60000; ++i) {
        int digits = digitCount(random);
        std::string mantissa;
        for (int d = 0; d < digits; ++d)
            mantissa.push_back(static_cast<char>('0' + random() % 10));
        // Subtracting half the digit count keeps the decimal point near or inside the digits: 10
        // digits with a drawn 3 give exponent -2. One value in four takes the wide range instead,
        // where the literal may overflow to infinity or underflow to zero.
        int exponent = (i % 4 == 0) ? anyExponent(random) : nearExponent(random) - digits / 2;
        std::string literal = (random() & 1 ? "-" : "") + mantissa + "e" + std::to_string(exponent);
        v.push_back(std::strtod(literal.c_str(), nullptr));
    }
    // A shift of s leaves 64 - s bits, so i % 12 == 11 gives integers below 2^53, which a double
    // holds exactly, and smaller shifts give ones that may round. With no shift the top bit can be
    // set, which makes the value negative.
    for (int i = 0; i < 6000; ++i) // integers, mostly around the 2^53 edge of the fast path
        v.push_back(static_cast<double>(static_cast<int64_t>(random() >> (i % 12))));
    return v;
}

} // namespace

TEST(JSNumberTests, LayoutRules)
{
    struct Case {
        double x;
        const char* expected;
    };
    // Plain digits are used from 1e-6 up to, but not including, 1e21; outside that range the text
    // has an exponent with its sign. So 1e20 is written out in full and 1e21 is "1e+21", while
    // 0.000001 stays plain and 1e-7 does not. Negative zero loses its sign.
    const Case cases[] = {
        {0.1, "0.1"},
        {100, "100"},
        {1.5, "1.5"},
        {-42, "-42"},
        {1.2345678901234568e20, "123456789012345680000"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {0.000001, "0.000001"},
        {0.0000015, "0.0000015"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {123e-20, "1.23e-18"},
        {-0.0, "0"},
        {9007199254740992.0, "9007199254740992"},
        {1.0 / 3, "0.3333333333333333"},
        {-1.5e-10, "-1.5e-10"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        {123456.789, "123456.789"},
        {1e100, "1e+100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.x), c.expected) << "bits " << test::bitsText(c.x);
}

TEST(JSNumberTests, AppendAddsTheSameTextAfterExistingUnits)
{
    for (double x : edgeValues()) {
        // The buffer starts with two units, one of them outside ASCII, so the number's text must
        // begin at index 2 with both left as they were.
        std::u16string buffer = u"[\u00e9";
        JSNumber::append(x, buffer);
        ASSERT_EQ(buffer.substr(0, 2), u"[\u00e9");
        ASSERT_EQ(buffer.substr(2), JSNumber::toString(x).u16()) << test::bitsText(x);
    }
}

TEST(JSNumberTests, MatchesNodeOnEdgeAndRandomDoubles)
{
    if (!test::haveNode())
        GTEST_SKIP() << "node is not on PATH";
    const std::vector<double> randoms = randomValues();
    // The four loops of randomValues add up to 130000 values; the bound catches a generator cut
    // down by mistake.
    ASSERT_GE(randoms.size(), 100000u);
    test::expectNodeAgrees(test::joined(edgeValues(), randoms), &test::NumbersOracle::addNumber, text,
                           [](double x) { return "bits " + test::bitsText(x); });
}
