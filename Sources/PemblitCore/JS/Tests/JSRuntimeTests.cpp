/*
 * Checks the replaceable clock, the UUID text, the error type with its describing helper, and the
 * default hook for uncaught exceptions. The clock is a static callable that the tests here share,
 * so the one that swaps it puts the old one back before it ends. The hook ends its process and is
 * therefore run in the child of a death test.
 */
#include "PemblitCore/JS/JSRuntime.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

using namespace pemblit;

namespace {

TEST(JSRuntimeNow, DefaultIsWholeMillisecondsOfTheWallClock)
{
    using namespace std::chrono;
    // Readings on both sides are floored like the expected value, so a millisecond that passes
    // between the calls is tolerated: 1234567 microseconds become 1234.567 and then 1234.
    double before =
        std::floor(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0);
    double now = JSRuntime::now();
    double after =
        std::floor(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0);
    EXPECT_EQ(now, std::floor(now));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(JSRuntimeNow, ReplacementTakesEffectAtOnceAndMayHoldFractions)
{
    auto saved = JSRuntime::now;
    double virtualClock = 10.25;
    // The lambda refers to a local variable, so the saved clock has to be back in place before
    // this test returns.
    JSRuntime::now = [&] { return virtualClock; };
    EXPECT_EQ(JSRuntime::now(), 10.25);
    virtualClock = 11.5;
    EXPECT_EQ(JSRuntime::now(), 11.5);
    JSRuntime::now = saved;
    EXPECT_EQ(JSRuntime::now(), std::floor(JSRuntime::now()));
}

TEST(JSRuntimeUUID, LowerCaseVersionFourTextAndFreshEachCall)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string text = JSRuntime::uuid().utf8();
        ASSERT_EQ(text.size(), 36u) << text;
        for (size_t k = 0; k < text.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], '-') << text;
            else
                EXPECT_NE(std::string("0123456789abcdef").find(text[k]), std::string::npos) << text;
        }
        // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth,
        // whose top two bits are 10, which leaves 8, 9, a or b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text; // RFC 4122 variant
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(JSRuntimeError, DescriptionReplacesLoneSurrogatesButMessageKeepsThem)
{
    const char16_t units[] = {u'a', 0xD800, u'b', 0xDC00};
    JSError error(JSString(std::u16string_view(units, 4)));
    EXPECT_EQ(error.message.length(), 4u);
    EXPECT_EQ(error.message[1], 0xD800);
    // The literal is split because a hex escape swallows any hex digits after it: \xBD directly
    // followed by b would be read as one escape.
    EXPECT_EQ(error.description(), "a\xEF\xBF\xBD"
                                   "b\xEF\xBF\xBD");
    EXPECT_STREQ(error.what(), "a\xEF\xBF\xBD"
                               "b\xEF\xBF\xBD");
    EXPECT_EQ(JSError("same"), JSError(JSString("same")));
    EXPECT_FALSE(JSError("same") == JSError("other"));
}

TEST(JSRuntimeError, DescribeErrorCoversEveryKindOfThrownValue)
{
    EXPECT_EQ(describeError(std::make_exception_ptr(JSError("js"))), "js");
    EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("std"))), "std");
    // An int is neither a JSError nor a std::exception, so there is no text to take from it; a
    // null pointer gets the same answer.
    EXPECT_EQ(describeError(std::make_exception_ptr(7)), "Unknown error");
    EXPECT_EQ(describeError(nullptr), "Unknown error");
}

TEST(JSRuntimeErrorDeathTest, DefaultUncaughtHookPrintsAndExitsWithOne)
{
    // This style starts the test binary afresh for the child instead of only forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    JSLoop loop(0.0);
    EXPECT_EXIT(loop.uncaughtException(
                    std::make_exception_ptr(JSError("Cannot read properties of null (reading 'id')"))),
                testing::ExitedWithCode(1), "^Uncaught Cannot read properties of null \\(reading 'id'\\)\n$");
}

} // namespace
