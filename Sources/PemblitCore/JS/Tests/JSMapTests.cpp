/*
 * Checks the map's insertion order, its replacement of existing keys and its key equality, reading
 * either single entries through get and has or the whole sequence through pairs. keysOf reduces a
 * map to its key order, so a test can compare order apart from values. Each test builds its own
 * map, and within a test the order of calls matters, since later expectations rest on the entries
 * left by earlier sets and removes.
 */
#include "PemblitCore/JS/JSMap.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pemblit;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

std::vector<JSValue> keysOf(const JSMap& map)
{
    std::vector<JSValue> keys;
    for (const auto& [k, v] : map.pairs())
        keys.push_back(k);
    return keys;
}

} // namespace

TEST(JSMapTests, SetReplacesInPlaceAndAppendsNewKeys)
{
    JSMap map;
    map.set("a", 1);
    map.set("b", 2);
    map.set("a", 3);
    // An ASSERT, because the next lines index pairs() and a shorter list would be read out of
    // bounds.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.pairs()[0], (JSMap::Entry{"a", 3}));
    EXPECT_EQ(map.pairs()[1], (JSMap::Entry{"b", 2}));
    EXPECT_EQ(map.get("a"), JSValue(3));
    EXPECT_TRUE(map.get("missing").isUndefined());

    // Set one by one, so a repeated key keeps its first place and its last value.
    JSMap built{{"x", 1}, {"y", 2}, {"x", 3}};
    EXPECT_EQ(keysOf(built), (std::vector<JSValue>{"x", "y"}));
    EXPECT_EQ(built.get("x"), JSValue(3));
    EXPECT_EQ(JSMap(std::vector<JSMap::Entry>{{1, "one"}, {1, "uno"}}).get(1), JSValue("uno"));
}

TEST(JSMapTests, DeleteClearAndOrder)
{
    JSMap map{{"a", 1}, {"b", 2}, {"c", 3}};
    EXPECT_FALSE(map.remove("missing"));
    EXPECT_TRUE(map.remove("b"));
    EXPECT_FALSE(map.remove("b"));
    EXPECT_EQ(keysOf(map), (std::vector<JSValue>{"a", "c"}));
    // A removed key has lost its place: setting "b" again puts it after "c", not back between "a"
    // and "c".
    map.set("b", 4);
    EXPECT_EQ(keysOf(map), (std::vector<JSValue>{"a", "c", "b"}));
    EXPECT_FALSE(map.has("z"));
    EXPECT_TRUE(map.has("c"));

    JSMap copy = map;
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_FALSE(map.has("a"));
    EXPECT_EQ(copy.size(), 3u);
}

TEST(JSMapTests, KeysCompareBySameValueZero)
{
    JSMap map;
    map.set(notANumber, "nan");
    map.set(0.0, "zero");
    map.set(-0.0, "negative zero");
    map.set(1, "number");
    map.set("1", "string");
    map.set(true, "bool");
    map.set(nullptr, "null");
    map.set(JSValue(), "undefined");
    // Eight sets leave seven entries, because -0.0 finds the entry of 0.0 and replaces its value.
    // NaN must find itself although NaN == NaN is false, while 1, "1" and true stay separate keys.
    EXPECT_EQ(map.size(), 7u);
    EXPECT_EQ(map.get(notANumber), JSValue("nan"));
    EXPECT_EQ(map.get(0.0), JSValue("negative zero"));
    EXPECT_EQ(map.get(1.0), JSValue("number"));
    EXPECT_EQ(map.get("1"), JSValue("string"));
    EXPECT_EQ(map.get(nullptr), JSValue("null"));
    EXPECT_EQ(map.get(JSValue()), JSValue("undefined"));
    EXPECT_TRUE(map.remove(-0.0));
    EXPECT_FALSE(map.has(0.0));
}

TEST(JSMapTests, ArrayAndObjectKeysAreNeverFound)
{
    JSMap map;
    // The same list is used for both sets and for the lookups, yet it never matches, so the second
    // set appends. The entries can then be reached only through pairs().
    JSValue list = JSValue::array({1});
    map.set(list, "first");
    map.set(list, "second");
    map.set(JSObject(), "object");
    EXPECT_EQ(map.size(), 3u);
    EXPECT_FALSE(map.has(list));
    EXPECT_TRUE(map.get(list).isUndefined());
    EXPECT_FALSE(map.remove(JSObject()));
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.pairs()[1].second, JSValue("second"));
}
