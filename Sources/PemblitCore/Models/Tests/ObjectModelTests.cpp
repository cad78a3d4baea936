/*
 * Checks the typed property layer that ObjectModel puts over a JSObject, using two small record
 * types built with the member macros. JSON text is parsed, wrapped in a record, then read or
 * written through its accessors. Results are checked as serialised JSON or as a list of stored
 * keys; a key that holds undefined shows up only in the list. Each test builds its own records, so
 * they can run in any order.
 */
#include "PemblitCore/Models/AgentName.h"
#include "PemblitCore/Models/ObjectModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pemblit;

namespace {

class Inner : public ObjectModel<Inner> {
public:
    using ObjectModel::ObjectModel;
    PEMBLIT_MEMBER(double, x, setX)
};

// One property of every kind a record can have.
class Sample : public ObjectModel<Sample> {
public:
    using ObjectModel::ObjectModel;
    // The getter's name is also the JSON key, and these reads give an optional. The value member
    // at the end gives the JSValue itself.
    PEMBLIT_MEMBER(JSString, text, setText)
    PEMBLIT_MEMBER(double, count, setCount)
    PEMBLIT_MEMBER(bool, flag, setFlag)
    PEMBLIT_MEMBER(std::vector<JSString>, names, setNames)
    PEMBLIT_MEMBER(Inner, inner, setInner)
    PEMBLIT_MEMBER(std::vector<Inner>, inners, setInners)
    PEMBLIT_MEMBER(AgentName, agent, setAgent)
    PEMBLIT_VALUE_MEMBER(anything, setAnything)
};

JSValue parse(std::string_view text)
{
    return JSON::parse(text);
}

// The text must hold a JSON object, since the result of objectValue() is dereferenced unchecked.
JSObject parsed(std::string_view text)
{
    return *parse(text).objectValue();
}

std::string json(const JSObject& object)
{
    return JSON::stringify(JSValue(object))->utf8();
}

// Lists the keys in the object's own order, including those whose value is undefined, which json()
// cannot show.
std::vector<std::string> keysOf(const JSObject& object)
{
    std::vector<std::string> keys;
    for (const JSString& key : object.keys())
        keys.push_back(key.utf8());
    return keys;
}

// Which typed reads give a result for a member holding the given JSON value.
struct ReadCase {
    // JSON text, spliced in as the value of "k".
    const char* member;
    bool text, number, flag, object, array;
};

TEST(ObjectModelReads, EachReadTakesOnlyItsOwnKind)
{
    // Nothing is converted between kinds: "5" in quotes is text and not a number, and 1 is not a
    // true flag.
    const ReadCase cases[] = {
        {"\"5\"", true, false, false, false, false}, {"5", false, true, false, false, false},
        {"1", false, true, false, false, false},     {"true", false, false, true, false, false},
        {"null", false, false, false, false, false}, {"{}", false, false, false, true, false},
        {"[]", false, false, false, false, true},    {"[{}]", false, false, false, false, true},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.member);
        JSObject o = parsed(std::string("{\"k\":") + c.member + "}");
        EXPECT_EQ(Members::string(o, "k").has_value(), c.text);
        EXPECT_EQ(Members::number(o, "k").has_value(), c.number);
        EXPECT_EQ(Members::boolean(o, "k").has_value(), c.flag);
        EXPECT_EQ(Members::object(o, "k").has_value(), c.object);
        EXPECT_EQ(Members::array(o, "k").has_value(), c.array);
        // Being an array is enough: [{}] holds no string, yet the read gives an empty list rather
        // than none.
        EXPECT_EQ(Members::strings(o, "k").has_value(), c.array);
        EXPECT_EQ(Members::model<Inner>(o, "k").has_value(), c.object);
        EXPECT_EQ(Members::models<Inner>(o, "k").has_value(), c.array);
        // A missing key reads as absent through every accessor.
        EXPECT_FALSE(Members::string(o, "missing") || Members::number(o, "missing") ||
                     Members::boolean(o, "missing") || Members::object(o, "missing") ||
                     Members::array(o, "missing"));
    }
}

TEST(ObjectModelReads, NullIsAbsentToTypedReadsButKeptByValueProperties)
{
    Sample s(parsed(R"({"text":null,"count":null,"anything":null})"));
    EXPECT_FALSE(s.text());
    EXPECT_FALSE(s.count());
    EXPECT_TRUE(s.anything().isNull());
    // A value property tells a stored null from a missing key, which the optional reads above
    // cannot do.
    EXPECT_TRUE(Sample().anything().isUndefined());
    // Undefined stored under a key reads like a missing one.
    JSObject o;
    o.set("n", JSValue());
    EXPECT_FALSE(Members::number(o, "n"));
}

TEST(ObjectModelReads, NumbersKeepNaNAndInfinities)
{
    // JSON has no spelling for NaN or infinity, so the values are set on the object directly.
    JSObject o;
    o.set("nan", std::numeric_limits<double>::quiet_NaN());
    o.set("inf", -std::numeric_limits<double>::infinity());
    ASSERT_TRUE(Members::number(o, "nan"));
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(*Members::number(o, "nan")));
    EXPECT_EQ(Members::number(o, "inf"), -std::numeric_limits<double>::infinity());
}

TEST(ObjectModelReads, ListsKeepElementsOfTheirKindInOrder)
{
    // From names, 1 and null are dropped; from inners, 2 and [3] are dropped, leaving {"x":1} and
    // {}.
    Sample s(parsed(R"({"names":["a",1,null,"b"],"inners":[{"x":1},2,[3],{}],"empty":[],"text":"a"})"));
    EXPECT_EQ(s.names(), (std::vector<JSString>{"a", "b"}));
    auto inners = s.inners();
    ASSERT_TRUE(inners);
    ASSERT_EQ(inners->size(), 2u);
    EXPECT_EQ((*inners)[0].object, parsed(R"({"x":1})"));
    EXPECT_TRUE((*inners)[1].object.isEmpty());
    // An empty list is distinct from no list.
    EXPECT_EQ(Members::strings(s.object, "empty"), std::vector<JSString>{});
    EXPECT_EQ(Members::models<Inner>(s.object, "empty"), std::vector<Inner>{});
    // A lone string is not taken as a list of one.
    EXPECT_FALSE(Members::strings(s.object, "text"));
    // The raw array read keeps every element.
    EXPECT_EQ(Members::array(s.object, "names")->size(), 4u);
}

TEST(ObjectModelReads, RawMatchesCaseTextsExactlyUpToCanonicalEquivalence)
{
    struct Case {
        JSValue member;
        std::optional<AgentName> expected;
    };
    // Letter case and surrounding spaces count, and a lone surrogate inside the word is not
    // skipped over. A number or null is not text at all, so it gives no case either.
    const Case cases[] = {
        {"codex", AgentName::codex},
        {"claude", AgentName::claude},
        {"Codex", std::nullopt},
        {" codex", std::nullopt},
        {"codex ", std::nullopt},
        {"", std::nullopt},
        {JSValue(JSString(std::u16string_view(u"c\xD800odex"))), std::nullopt},
        {1, std::nullopt},
        {JSValue::null(), std::nullopt},
    };
    for (const Case& c : cases) {
        Sample s;
        // The raw set goes round setAgent, which takes an AgentName and so could not store these
        // values.
        s.set("agent", c.member);
        EXPECT_EQ(s.agent(), c.expected) << c.member;
    }
}

TEST(ObjectModelWrites, AbsentKeepsTheKeyInPlaceAndOutOfJSON)
{
    Sample s(parsed(R"({"a":1})"));
    // Setting an absent value stores undefined under the key instead of removing it.
    s.setText(std::nullopt);
    EXPECT_EQ(keysOf(s.object), (std::vector<std::string>{"a", "text"}));
    EXPECT_EQ(json(s.object), R"({"a":1})");
    s.setCount(2);
    // The text fills the place it was given earlier, so it comes before count although it is set
    // last.
    s.setText(JSString("x"));
    EXPECT_EQ(json(s.object), R"({"a":1,"text":"x","count":2})");
    s.setCount(std::nullopt);
    EXPECT_EQ(keysOf(s.object), (std::vector<std::string>{"a", "text", "count"}));
    EXPECT_FALSE(s.count());
}

TEST(ObjectModelWrites, EveryKindIsStoredAsItsJSONForm)
{
    Sample s;
    Inner inner;
    inner.setX(1.5);
    s.setText(JSString("t"));
    s.setCount(-0.5);
    s.setFlag(false);
    s.setNames(std::vector<JSString>{"b", "a"});
    s.setInner(inner);
    s.setInners(std::vector<Inner>{inner, Inner()});
    s.setAgent(AgentName::claude);
    s.setAnything(JSValue::null());
    EXPECT_EQ(json(s.object), R"({"text":"t","count":-0.5,"flag":false,"names":["b","a"],"inner":{"x":1.5},)"
                              R"("inners":[{"x":1.5},{}],"agent":"claude","anything":null})");
    // Cleared members leave the JSON, while the null in "anything" stays, because null is a JSON
    // value and undefined is not.
    s.setAgent(std::nullopt);
    s.setInners(std::nullopt);
    EXPECT_EQ(json(s.object), R"({"text":"t","count":-0.5,"flag":false,"names":["b","a"],"inner":{"x":1.5},)"
                              R"("anything":null})");
}

TEST(ObjectModelWrites, StoredModelsAreCopies)
{
    Sample s;
    Inner inner;
    inner.setX(1);
    s.setInner(inner);
    s.setInners(std::vector<Inner>{inner});
    // Changes only the local record; both stored copies still hold 1.
    inner.setX(2);
    EXPECT_EQ(s.inner()->x(), 1);
    EXPECT_EQ((*s.inners())[0].x(), 1);
    // A model read out is a copy too: nothing changes until it is written back.
    Inner read = *s.inner();
    read.setX(3);
    EXPECT_EQ(s.inner()->x(), 1);
    s.setInner(read);
    EXPECT_EQ(s.inner()->x(), 3);
}

TEST(ObjectModelWrites, UnknownMembersSurvive)
{
    Sample s(parsed(R"({"extra":[1,{"deep":true}],"count":1})"));
    // An existing key is overwritten in place and a new one goes to the end, so "extra" keeps its
    // position and its nested content.
    s.setCount(2);
    s.setText(JSString("t"));
    EXPECT_EQ(json(s.object), R"({"extra":[1,{"deep":true}],"count":2,"text":"t"})");
}

TEST(ObjectModelShape, ConstructionFromValues)
{
    // The fourth entry is a JSON string that merely looks like an object; it is not parsed a
    // second time.
    const char* notObjects[] = {"null", "true", "1", "\"{}\"", "[]", "[{}]"};
    for (const char* text : notObjects) {
        SCOPED_TRACE(text);
        JSValue value = parse(text);
        EXPECT_FALSE(Sample::from(value));
        // The error's content is checked too, so a plain EXPECT_THROW would not do; ADD_FAILURE
        // catches a decode that returns normally.
        try {
            Sample::decode(value);
            ADD_FAILURE() << "decoded";
        } catch (const ModelShapeError& error) {
            EXPECT_EQ(error.expected, JSString("object"));
        }
    }
    EXPECT_FALSE(Sample::from(JSValue()));
    EXPECT_THROW(Sample::decode(JSValue()), ModelShapeError);
    // Valid JSON of the wrong shape and text that is not JSON raise different errors: "[1]" parses
    // but is no object, while "{" does not parse.
    EXPECT_THROW(Sample::decodeJSON("[1]"), ModelShapeError);
    EXPECT_TRUE(Sample::decodeJSON("{}").object.isEmpty());
    EXPECT_THROW(Sample::decodeJSON("{"), JSONSyntaxError);
    Sample s = Sample::decodeJSON(R"({"count":3})");
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.encode(), parse(R"({"count":3})"));
    EXPECT_EQ(s["count"], JSValue(3));
    EXPECT_TRUE(s["nothing"].isUndefined());
}

TEST(ObjectModelEquality, KeyOrderCountsExceptForIndexKeys)
{
    EXPECT_NE(Sample(parsed(R"({"a":1,"b":2})")), Sample(parsed(R"({"b":2,"a":1})")));
    // Keys that are array indexes are ordered by number, as in JavaScript, so both objects list
    // "0" before "1" whatever order they were written in.
    EXPECT_EQ(Sample(parsed(R"({"1":true,"0":false})")), Sample(parsed(R"({"0":false,"1":true})")));
    EXPECT_EQ(Sample(parsed(R"({"a":[1,{"b":null}]})")), Sample(parsed(R"({"a":[1,{"b":null}]})")));
    EXPECT_NE(Sample(parsed(R"({"a":1})")), Sample(parsed(R"({"a":"1"})")));
    EXPECT_EQ(ModelShapeError(), ModelShapeError(JSString("object")));
}

} // namespace
