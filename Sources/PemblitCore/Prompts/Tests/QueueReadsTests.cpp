// Table reads, join, ===, SameValueZero and Math.round against Node.js (oracles/reads.js).

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Prompts/Queue.h"

#include "Support/NodeOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

namespace pemblit {
namespace {

std::string bitsText(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Sixteen digits plus the terminating NUL; the zero padding in the format keeps the width
    // fixed.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// The tagged form reads.js decodes: undefined and numbers (NaN, -0 …) survive JSON.
JSValue tagged(const JSValue& value)
{
    if (value.isUndefined()) return JSObject{{"$u", 1}};
    if (value.isNumber()) return JSObject{{"$n", bitsText(*value.numberValue())}};
    // Arrays stay arrays and only their elements are tagged, so undefined and NaN survive at any
    // depth.
    if (const JSArray* list = value.arrayValue()) {
        std::vector<JSValue> out;
        for (const JSValue& element : *list)
            out.push_back(tagged(element));
        return out;
    }
    // Members travel as [key, value] pairs under "$o". A data key that happens to be "$n" or "$u"
    // therefore cannot be mistaken for a tag, and the member order is kept.
    if (const JSObject* object = value.objectValue()) {
        std::vector<JSValue> pairs;
        for (const auto& [key, member] : object->entries())
            pairs.push_back(JSArray{key, tagged(member)});
        return JSObject{{"$o", JSValue(std::move(pairs))}};
    }
    return value;
}

// One Node.js run over all questions of a test; empty answers when node is missing or fails.
std::vector<JSValue> askNode(const std::vector<JSObject>& questions)
{
    std::vector<std::string> requests;
    for (const JSObject& q : questions)
        requests.push_back(JSON::stringifyUTF8(q));
    // Answers are matched to questions by position alone, so requests must keep the order of the
    // questions.
    const auto lines = testsupport::NodeOracle::answers(
        testsupport::NodeOracle::source("Sources/PemblitCore/Prompts/Tests/oracles/reads.js"), requests);
    std::vector<JSValue> answers;
    // A run without a result becomes an empty list here, which the tests take as the signal to
    // skip.
    for (const std::string& line : lines.value_or(std::vector<std::string>{}))
        answers.push_back(JSON::parse(JSString(line)));
    return answers;
}

// Returns a reference, and any name other than the two known ones selects the local table.
const Queue::Table& table(const std::string& name)
{
    // Static because the caller keeps a reference to it after the function returns.
    static const Queue::Table noOther{{"strike", "x"}};
    if (name == "drawnAs") return Queue::drawnAs();
    if (name == "shapeNames") return Queue::shapeNames();
    return noOther;
}

// Reads 21 keys from each of three tables, 63 questions in all, and compares both the printed form
// and the value with Node.js.
TEST(QueueReadsOracle, TableReadsPrintAndValueAsObjectPropertiesDo)
{
    std::vector<std::pair<std::string, JSValue>> cases;
    for (const char* name : {"drawnAs", "shapeNames", "noOther"}) {
        // JavaScript turns a property key into a string first: 1 reads "1", ["strike"] reads
        // "strike" and {} reads "[object Object]". Names such as "toString" are inherited by a
        // plain object, while "prototype" is not, and "Strike" differs from "strike" by case.
        for (JSValue key : {JSValue("strike"),
                            JSValue("arrow"),
                            JSValue("other"),
                            JSValue(),
                            JSValue(nullptr),
                            JSValue("zigzag"),
                            JSValue(""),
                            JSValue("toString"),
                            JSValue("__proto__"),
                            JSValue("constructor"),
                            JSValue("hasOwnProperty"),
                            JSValue("valueOf"),
                            JSValue("toLocaleString"),
                            JSValue("__defineGetter__"),
                            JSValue("propertyIsEnumerable"),
                            JSValue("prototype"),
                            JSValue("Strike"),
                            JSValue(1),
                            JSValue(false),
                            JSValue(JSArray{"strike"}),
                            JSValue(JSObject{})})
            cases.emplace_back(name, key);
    }
    std::vector<JSObject> questions;
    for (const auto& [name, key] : cases)
        questions.push_back(JSObject{{"op", "read"}, {"table", name}, {"key", tagged(key)}});
    const std::vector<JSValue> answers = askNode(questions);
    if (answers.empty()) GTEST_SKIP() << "node is not available";
    // Having no answers skips the test, but a partial set is a failure, and the loop below would
    // index past its end.
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Queue::PropertyRead read = Queue::PropertyRead::read(table(cases[i].first), cases[i].second);
        const std::optional<JSString> printed = read.printed();
        SCOPED_TRACE(cases[i].first + " " + cases[i].second.jsString().utf8());
        // A read that prints nothing has an empty optional, which corresponds to null in the
        // oracle's answer.
        EXPECT_EQ(printed ? JSValue(*printed) : JSValue(nullptr), answers[i]["printed"]);
        EXPECT_EQ(Queue::stringify(read.value()), answers[i]["value"].jsString());
    }
}

TEST(QueueReadsOracle, JoinAndToStringMatchNode)
{
    // As a JavaScript string this is "1,2,3,,": [3, null] gives "3,", the array around it "2,3,",
    // and the trailing undefined adds one more comma with nothing after it.
    const JSValue nested = JSArray{1, JSArray{2, JSArray{3, nullptr}}, JSValue()};
    // The number row covers the switches in notation: 1e21 prints as "1e+21", while
    // 123456789012345680000 is still written out in digits. The last row holds a lone surrogate,
    // which has to come through the join and the JSON unchanged.
    const std::vector<std::pair<std::vector<JSValue>, JSString>> joins{
        {{1, nullptr, "a", JSValue(), true}, ", "},
        {{}, ", "},
        {{JSValue()}, "-"},
        {{nested, JSObject{{"a", 1}}, false}, " | "},
        {{-0.0, NAN, INFINITY, -INFINITY, 1e21, 1e-7, 0.1 + 0.2, 123456789012345680000.0}, ","},
        {{JSString(std::u16string_view(u"\xD800x")), JSString("\u00e9")}, ""},
    };
    const std::vector<JSValue> strings{
        -0.0,    5e-324, 1.7976931348623157e308, 100, 1.5e-6, nested, JSArray{}, JSObject{}, JSValue(),
        nullptr, true};
    std::vector<JSObject> questions;
    for (const auto& [values, separator] : joins)
        questions.push_back(
            JSObject{{"op", "join"}, {"values", tagged(JSValue(values))}, {"sep", separator}});
    for (const JSValue& value : strings)
        questions.push_back(JSObject{{"op", "string"}, {"value", tagged(value)}});
    const std::vector<JSValue> answers = askNode(questions);
    if (answers.empty()) GTEST_SKIP() << "node is not available";
    ASSERT_EQ(answers.size(), questions.size());
    // One index runs through both loops, so they must visit joins and then strings, as the
    // questions were added.
    size_t i = 0;
    for (const auto& [values, separator] : joins)
        EXPECT_EQ(JSValue(Queue::join(values, separator)), answers[i++]) << JSValue(values);
    for (const JSValue& value : strings)
        EXPECT_EQ(JSValue(value.jsString()), answers[i++]) << value; // "Mark " + number, String(x)
    EXPECT_EQ(Queue::join({1, nullptr, "a", JSValue(), true}, ", "), JSString("1, , a, , true"));
}

// Math.round sends halves towards positive infinity: 2.5 gives 3, -2.5 gives -2 and -0.5 gives -0.
TEST(QueueReadsOracle, RoundMatchesMathRound)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    // 0.49999999999999994 must give 0, although adding 0.5 and flooring gives 1 because the sum
    // rounds up. At 4503599627370495.5 the half is the last fraction bit a double has, so the same
    // addition is inexact there too.
    const std::vector<double> inputs{0.49,
                                     0.5,
                                     -0.5,
                                     -0.51,
                                     2.5,
                                     -2.5,
                                     0.49999999999999994,
                                     -0.49999999999999994,
                                     -0.0,
                                     tiny,
                                     -tiny,
                                     4503599627370495.5,
                                     -4503599627370495.5,
                                     9007199254740993.0,
                                     1e300,
                                     NAN,
                                     INFINITY,
                                     -INFINITY,
                                     10.0 / 9 * 4,
                                     19.0 * 5 / 9};
    std::vector<JSObject> questions;
    // Inputs travel as bits because JSON has no NaN or infinity.
    for (double x : inputs)
        questions.push_back(JSObject{{"op", "round"}, {"x", bitsText(x)}});
    const std::vector<JSValue> answers = askNode(questions);
    if (answers.empty()) GTEST_SKIP() << "node is not available";
    ASSERT_EQ(answers.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(bitsText(Queue::round(inputs[i])), answers[i].jsString().utf8()) << inputs[i];
}

// The two comparisons part only on NaN: === says false, SameValueZero says true. Both treat 0 and
// -0 as equal, and both compare objects by identity, so two separate empty arrays are unequal.
TEST(QueueReadsOracle, StrictEqualityAndSameValueZeroMatchNode)
{
    const std::vector<std::pair<JSValue, JSValue>> pairs{
        {NAN, NAN},
        {0.0, -0.0},
        {1, "1"},
        {JSArray{}, JSArray{}},
        {JSObject{{"a", 1}}, JSObject{{"a", 1}}},
        {"a", "a"},
        {JSValue(), JSValue()},
        {nullptr, JSValue()},
        {nullptr, nullptr},
        {true, 1},
        {false, false},
        {"", 0},
    };
    std::vector<JSObject> questions;
    for (const auto& [a, b] : pairs)
        questions.push_back(JSObject{{"op", "equal"}, {"a", tagged(a)}, {"b", tagged(b)}});
    const std::vector<JSValue> answers = askNode(questions);
    if (answers.empty()) GTEST_SKIP() << "node is not available";
    ASSERT_EQ(answers.size(), pairs.size());
    // Checked for every answer first, because the loop below dereferences arrayValue() and reads
    // elements 0 (===) and 1 (SameValueZero) unconditionally.
    for (const JSValue& answer : answers)
        ASSERT_TRUE(answer.isArray() && answer.arrayValue()->size() == 2) << answer;
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(JSValue(JSArray{pairs[i].first, pairs[i].second}));
        EXPECT_EQ(JSValue(Queue::strictEquals(pairs[i].first, pairs[i].second)),
                  (*answers[i].arrayValue())[0]);
        EXPECT_EQ(JSValue(Queue::sameValueZero(pairs[i].first, pairs[i].second)),
                  (*answers[i].arrayValue())[1]);
    }
}

// Needs no Node.js, so these expectations hold even where the oracle tests are skipped.
TEST(QueuePropertyRead, CasesCompareByKindAndText)
{
    using Read = Queue::PropertyRead;
    EXPECT_EQ(Read::read(Queue::drawnAs(), "strike"), Read::own("strike-through through"));
    EXPECT_EQ(Read::read(Queue::drawnAs(), JSValue()), Read::own("mark at"));
    // An inherited name is reported as such, even though this table has text for an undefined key,
    // as the line above shows.
    EXPECT_EQ(Read::read(Queue::drawnAs(), "toString"), Read::prototype("toString"));
    EXPECT_EQ(Read::read({{"strike", "x"}}, "loop"), Read::missing());
    EXPECT_EQ(Read::read({{"1", "one"}}, 1), Read::own("one"));
    // The same text under a different kind must not compare equal.
    EXPECT_NE(Read::own("toString"), Read::prototype("toString"));
    EXPECT_EQ(Read::missing().printed(), std::nullopt);
    EXPECT_EQ(Read::missing().value(), JSValue());
    // Object.prototype has twelve own property names in Node.js, "constructor" and "__proto__"
    // among them.
    EXPECT_EQ(Read::prototypeMembers().size(), 12u);
    EXPECT_EQ(Queue::shapeName("cross"), Read::own("cross-out"));
}

} // namespace
} // namespace pemblit
