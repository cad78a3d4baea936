/*
 * Exercises script values and objects through their public calls: key order, independence of
 * copies, payload reads, conversions, equality, object helpers and coding. Most tests build a
 * value from literals and compare it with another literal. The coding tests use two helpers:
 * TraceEncoder flattens the encoder calls into one string, and NodeDecoder feeds a hand-built Node
 * tree to JSValue::decode. The random key-order test queues all its scripts on an oracle, runs
 * node once, then replays each script on a JSObject and compares answers by index, so both sides
 * must keep the same order.
 */
#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/JS/JSValueCoding.h"

#include "NumbersOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace pemblit;

namespace {

using Keys = std::vector<JSString>;

// C++ says NaN differs from itself, so checks on it go through std::isnan or JSValue's own
// equality.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Writes what it is given as a flat trace, e.g. {a:[1,nil]}.
class TraceEncoder : public JSValue::Encoder {
public:
    std::string trace;
    int failOnDouble = -1; // throws on this double, to show failures pass through

    void encodeNil() override { item("nil"); }
    void encodeBool(bool value) override { item(value ? "true" : "false"); }
    void encodeDouble(double value) override
    {
        // Throws before item() runs, so the refused number leaves no mark in the trace. The
        // default is an ordinary number too: an encoded -1 would throw unless this is set to
        // something else.
        if (value == failOnDouble)
            throw std::runtime_error("refused");
        // Numbers other than NaN are spelled by jsString(), so 1 traces as 1 and infinity as
        // Infinity.
        item(std::isnan(value) ? "NaN" : JSValue(value).jsString().utf8());
    }
    // Quotes tell the text '1' from the number 1. Nothing inside is escaped.
    void encodeString(const std::string& utf8) override { item("'" + utf8 + "'"); }
    void beginUnkeyed() override { open('['); }
    void endUnkeyed() override { close(']'); }
    void beginKeyed() override { open('{'); }
    void encodeKey(const JSValue::AnyKey& key) override
    {
        // The comma between members belongs to the key, since the value after it must not add one.
        if (!m_first)
            trace += ',';
        trace += key.stringValue + ":";
        // Setting this again makes the coming value follow the colon directly: {a:1,b:2}, not
        // {a:,1}.
        m_first = true;
    }
    void endKeyed() override { close('}'); }

private:
    void item(const std::string& text)
    {
        if (!m_first)
            trace += ',';
        trace += text;
        m_first = false;
    }
    void open(char bracket)
    {
        // A nested container is itself an item of its parent, so it may need a comma before its
        // bracket.
        if (!m_first)
            trace += ',';
        trace += bracket;
        m_first = true;
    }
    void close(char bracket)
    {
        trace += bracket;
        // Once closed, a container counts as a written item whatever it held, so [[],1] gets its
        // comma. That is why one flag serves any depth and no stack is needed.
        m_first = false;
    }
    // True when the next thing written takes no comma: at the start, after an opening bracket and
    // after a key.
    bool m_first = true;
};

// A document node for decoding: a keyed map (in the given key order), a list, or one scalar.
struct Node {
    // Decides which field below is read; the others are ignored. Broken matches none of the
    // decoder's checks, so reading it ends in the throw of decodeString().
    enum class Kind { Keyed, Unkeyed, Nil, Bool, Double, Text, Broken } kind = Kind::Nil;
    // A vector of pairs rather than a map, so that given order and repeated names both survive.
    std::vector<std::pair<std::string, Node>> members = {};
    std::vector<Node> elements = {};
    bool boolean = false;
    double number = 0;
    std::string text = {};
};

// Serves one Node and makes a fresh decoder for each child. Decoders only refer to the tree, so
// the root Node must outlive them all.
class NodeDecoder : public JSValue::Decoder {
public:
    explicit NodeDecoder(const Node& node) : m_node(node) {}
    // An empty keyed node gives an empty list, not nullopt; that is how {} is told from a node
    // that is no object. A repeated name is listed as often as it occurs.
    std::optional<std::vector<JSValue::AnyKey>> keyedContainer() override
    {
        if (m_node.kind != Node::Kind::Keyed)
            return std::nullopt;
        std::vector<JSValue::AnyKey> keys;
        for (const auto& m : m_node.members)
            keys.emplace_back(m.first);
        return keys;
    }
    std::unique_ptr<Decoder> member(const JSValue::AnyKey& key) override
    {
        // The last member of that name, as a keyed decoder over a map would give.
        const Node* found = nullptr;
        // The loop has no early exit, so a later member replaces an earlier one: with z given as
        // true and then 5, both lookups of z yield 5.
        for (const auto& m : m_node.members) {
            if (m.first == key.stringValue)
                found = &m.second;
        }
        // The key has to be one that keyedContainer() listed, because found is used without a
        // check.
        return std::make_unique<NodeDecoder>(*found);
    }
    bool unkeyedContainer() override { return m_node.kind == Node::Kind::Unkeyed; }
    bool isAtEnd() override { return m_next == m_node.elements.size(); }
    std::unique_ptr<Decoder> nextElement() override
    {
        // Each call moves this decoder's own cursor on, so isAtEnd() must be asked first. Nested
        // lists have their own decoders and cannot disturb the position.
        return std::make_unique<NodeDecoder>(m_node.elements[m_next++]);
    }
    bool decodeNil() override { return m_node.kind == Node::Kind::Nil; }
    std::optional<bool> decodeBool() override
    {
        // The optional separates a stored false from a node of another kind.
        return m_node.kind == Node::Kind::Bool ? std::optional<bool>(m_node.boolean) : std::nullopt;
    }
    std::optional<double> decodeDouble() override
    {
        return m_node.kind == Node::Kind::Double ? std::optional<double>(m_node.number) : std::nullopt;
    }
    std::string decodeString() override
    {
        // The one scalar read that throws instead of reporting a mismatch, so a node of no usable
        // kind surfaces as an error.
        if (m_node.kind != Node::Kind::Text)
            throw std::runtime_error("type mismatch");
        return m_node.text;
    }

private:
    const Node& m_node;
    size_t m_next = 0;
};

// The builders below start from this and fill the one field that their kind reads.
Node node(Node::Kind kind)
{
    Node n;
    n.kind = kind;
    return n;
}
Node list(std::vector<Node> elements)
{
    Node n = node(Node::Kind::Unkeyed);
    n.elements = std::move(elements);
    return n;
}
Node boolean(bool b)
{
    Node n = node(Node::Kind::Bool);
    n.boolean = b;
    return n;
}
Node scalar(double d)
{
    Node n = node(Node::Kind::Double);
    n.number = d;
    return n;
}
Node text(std::string t)
{
    Node n = node(Node::Kind::Text);
    n.text = std::move(t);
    return n;
}

// Each key is stored as its own value too, so a test can tell whether an entry still pairs a key
// with the right value.
JSObject withKeys(const Keys& keys)
{
    JSObject o;
    for (const auto& k : keys)
        o.set(k, k);
    return o;
}

} // namespace

TEST(JSValueKeyOrderTests, IndexKeysFirstThenInsertionOrder)
{
    // Index keys sort by number and come first; b and a then keep the order in which they were
    // written.
    EXPECT_EQ(withKeys({"b", "2", "a", "1"}).keys(), (Keys{"1", "2", "b", "a"}));
    // As text "10" would sort before "9", so this pins the numeric comparison.
    EXPECT_EQ(withKeys({"10", "9", "x"}).keys(), (Keys{"9", "10", "x"}));
    // An index key is the plain decimal form of 0 to 4294967294. One more is already an ordinary
    // key, and so are spellings such as "01", "-0" or "+1" that a number would not print as.
    EXPECT_EQ(withKeys({"z", "01", "-0", "4294967295", "1.5", "", "+1", " 1", "4294967294", "0"}).keys(),
              (Keys{"0", "4294967294", "z", "01", "-0", "4294967295", "1.5", "", "+1", " 1"}));
    // Full-width and Arabic-Indic digits are not ASCII: ordinary keys.
    EXPECT_EQ(withKeys({"b", JSString(u"\uff11"), JSString(u"\u0661"), "3"}).keys(),
              (Keys{"3", "b", JSString(u"\uff11"), JSString(u"\u0661")}));

    // Entries follow the same order; the raw insertion order is kept underneath.
    JSObject o = withKeys({"b", "2", "a", "1"});
    auto entries = o.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].first, JSString("1"));
    EXPECT_EQ(entries[3].second, JSValue("a"));
    EXPECT_EQ(o.insertionOrder().front().key, JSString("b"));
}

TEST(JSValueKeyOrderTests, WritesDeletesAndRewrites)
{
    // A key repeated in the literal keeps its first place and takes its last value, so a stays in
    // front with 3.
    JSObject o{{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}};
    EXPECT_EQ(o.keys(), (Keys{"a", "b", "c"}));
    EXPECT_EQ(o["a"], JSValue(3));

    // Overwriting keeps the place; only a delete followed by a new write moves a key to the end,
    // as the later steps show.
    o.set("a", 5);
    EXPECT_EQ(o.keys(), (Keys{"a", "b", "c"}));
    o.remove("a");
    // Removing an absent key changes nothing and raises nothing.
    o.remove("missing");
    EXPECT_EQ(o.keys(), (Keys{"b", "c"}));
    o.set("a", 6);
    EXPECT_EQ(o.keys(), (Keys{"b", "c", "a"}));

    // A member holding undefined still exists: it counts, after b, c and a, as the fourth.
    o.set("u", JSValue());
    EXPECT_TRUE(o.has("u"));
    EXPECT_EQ(o.count(), 4u);
    EXPECT_EQ(o.keys().back(), JSString("u"));
    o.remove("u");
    EXPECT_FALSE(o.has("u"));

    // Deleting an index key through a reference to the stored key itself.
    JSObject indexed = withKeys({"x", "7"});
    indexed.remove(indexed.insertionOrder()[1].key);
    indexed.set("y", 1);
    // The only index key is gone, so the flag has to fall back too, not stay set from the earlier
    // write.
    EXPECT_FALSE(indexed.hasIndexKeys());
    EXPECT_EQ(indexed.keys(), (Keys{"x", "y"}));
}

TEST(JSValueKeyOrderTests, LargeObjectsKeepOrderAndLookups)
{
    // Past the size where lookups go through a hash index.
    JSObject o;
    for (int i = 0; i < 200; ++i)
        o.set(JSString("k" + std::to_string(i)), i);
    // Removes k0, k3 and so on up to k198, which shifts the entries behind each one. Lookups must
    // follow the shift, hence the check of values and not just of presence.
    for (int i = 0; i < 200; i += 3)
        o.remove(JSString("k" + std::to_string(i)));
    for (int i = 0; i < 200; ++i) {
        JSString key("k" + std::to_string(i));
        ASSERT_EQ(o.has(key), i % 3 != 0) << i;
        if (i % 3) {
            ASSERT_EQ(o[key], JSValue(i));
        }
    }
    // k0 was deleted above, so this write appends it and k1 stays the first key.
    o.set("k0", "back");
    EXPECT_EQ(o.keys().back(), JSString("k0"));
    EXPECT_EQ(o.keys().front(), JSString("k1"));
}

TEST(JSValueKeyOrderTests, MatchesNodeOnRandomWritesAndDeletes)
{
    if (!test::haveNode())
        GTEST_SKIP() << "node is not on PATH";
    // The pool gathers keys on both sides of the index-key rule, along with a lone surrogate and
    // names that mean something on JavaScript objects.
    const Keys pool = {"0", "1", "2", "10", "9", "01", "-0", "-1", "1.5", "", "a", "b", "length", "__proto_",
                       "4294967294", "4294967295", "4294967296", "99999999999", "007", " 3", "3 ", "+3",
                       JSString(u"\uff13"), JSString(u"\xD800"), "constructor", "Z", "z"};
    // The fixed seed repeats the scripts from run to run, so a reported script number can be
    // looked up again.
    std::mt19937 random(5151);
    std::vector<std::vector<std::pair<bool, JSString>>> scripts;
    test::NumbersOracle oracle;
    for (int s = 0; s < 400; ++s) {
        std::vector<std::pair<bool, JSString>> steps;
        int count = static_cast<int>(random() % 40);
        // Three steps in four are writes, and the small pool makes overwrites and deletes of
        // present keys frequent.
        for (int i = 0; i < count; ++i)
            steps.emplace_back(random() % 4 != 0, pool[random() % pool.size()]);
        oracle.addKeyOrder(steps);
        scripts.push_back(std::move(steps));
    }
    std::vector<std::string> expected = oracle.run();
    // run() gives an empty list on failure, so this has to stop the test before expected is
    // indexed.
    ASSERT_EQ(expected.size(), scripts.size()) << "node gave no usable answer";
    for (size_t s = 0; s < scripts.size(); ++s) {
        JSObject o;
        for (const auto& [set, key] : scripts[s]) {
            if (set)
                o.set(key, 1);
            else
                o.remove(key);
        }
        // Both sides are compared as hex units, which keeps a lone surrogate exact.
        ASSERT_EQ(test::NumbersOracle::keysAnswer(o.keys()), expected[s]) << "script " << s;
    }
}

TEST(JSValueCopyOnWriteTests, CopiesAreIndependent)
{
    JSValue original = JSObject{{"list", JSValue::array({1, 2})}, {"inner", JSObject{{"x", 1}}}};
    JSValue copy = original;

    copy.mutableObject()->set("added", true);
    // Splitting only the outer object would not be enough: these writes reach the nested list and
    // object, which must be separated from the original as well.
    copy.mutableObject()->findMutable("list")->mutableArray()->push_back(3);
    copy.mutableObject()->findMutable("inner")->mutableObject()->set("x", 2);

    EXPECT_EQ(original, (JSValue(JSObject{{"list", JSValue::array({1, 2})}, {"inner", JSObject{{"x", 1}}}})));
    EXPECT_EQ(copy["list"], JSValue::array({1, 2, 3}));
    EXPECT_EQ(copy["inner"]["x"], JSValue(2));
    EXPECT_FALSE(original.objectValue()->has("added"));

    // A write to the original after the copy leaves the copy alone as well.
    JSArray a{1};
    JSArray b = a;
    a.push_back(2);
    a.set(0, "changed");
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], JSValue(1));

    JSObject o{{"k", 1}};
    JSObject p = o;
    o.remove("k");
    EXPECT_TRUE(p.has("k"));
    EXPECT_TRUE(o.isEmpty());
}

// Each source here lives inside the value being assigned. An assignment that let go of its old
// contents first would destroy the source before reading it.
TEST(JSValueCopyOnWriteTests, SelfAssignmentsFromOwnContents)
{
    JSValue v = JSValue::array({JSValue::array({"deep", 1}), 2});
    v = std::move(v.mutableArray()->mutableElements()[0]);
    EXPECT_EQ(v, JSValue::array({"deep", 1}));

    JSValue o = JSObject{{"child", JSObject{{"leaf", "x"}}}};
    o = *o.objectValue()->find("child");
    EXPECT_EQ(o, JSValue(JSObject{{"leaf", "x"}}));
    o = std::move(*o.mutableObject()->findMutable("leaf"));
    EXPECT_EQ(o, JSValue("x"));

    JSValue same = JSValue::array({1});
    JSValue& alias = same;
    // Assigning a value to itself, by copy and then by move, must leave it whole.
    same = alias;
    same = std::move(alias);
    EXPECT_EQ(same, JSValue::array({1}));
}

TEST(JSValueCopyOnWriteTests, CopiesMutatedOnSeveralThreads)
{
    JSObject shared;
    for (int i = 0; i < 32; ++i)
        shared.set(JSString("k" + std::to_string(i)), JSValue::array({i}));
    JSValue root = shared;
    std::vector<std::thread> threads;
    // Sized in advance, so each thread writes its own slot and the vector never reallocates under
    // them.
    std::vector<JSValue> results(4);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; the references stay valid
        // because the threads are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Every round starts from root again, which the threads only copy and never write.
                JSValue mine = root;
                mine.mutableObject()->set("k0", t);
                mine.mutableObject()->findMutable("k1")->mutableArray()->push_back(round);
                results[t] = mine;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(root["k0"], JSValue::array({0}));
    EXPECT_EQ(root["k1"], JSValue::array({1}));
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(results[t]["k0"], JSValue(t));
        // The list is 1 plus the last round, 199. More elements would mean that one round's write
        // had leaked into root or the next copy.
        EXPECT_EQ(results[t]["k1"], JSValue::array({1, 199}));
    }
}

TEST(JSValueTests, PayloadAccessorsNeverConvert)
{
    EXPECT_FALSE(JSValue("1").numberValue());
    EXPECT_FALSE(JSValue(1).boolValue());
    // Comparing with a filled optional tells a stored false from no boolean at all.
    EXPECT_EQ(JSValue(false).boolValue(), std::optional<bool>(false));
    EXPECT_EQ(JSValue(3).numberValue(), std::optional<double>(3));
    // Strings, arrays and objects are handed out as pointers, null when the value is of another
    // type.
    EXPECT_EQ(JSValue(nullptr).stringValue(), nullptr);
    EXPECT_NE(JSValue(JSArray()).arrayValue(), nullptr);
    EXPECT_EQ(JSValue(JSArray()).objectValue(), nullptr);
    EXPECT_TRUE(JSValue().isUndefined());
    EXPECT_TRUE(JSValue(nullptr).isNull());
    EXPECT_TRUE(JSValue(nullptr).isNullish());
    EXPECT_TRUE(JSValue().isNullish());
    EXPECT_FALSE(JSValue(0).isNullish());
    // 2 to the power 53 fits a double exactly, so the integer must arrive unchanged.
    EXPECT_EQ(JSValue(int64_t{1} << 53).numberValue(), std::optional<double>(9007199254740992.0));
}

TEST(JSValueTests, TruthyFollowsToBoolean)
{
    // The easy ones to get wrong: "0", "false" and empty arrays and objects are true, while NaN
    // and both zeros are false.
    const std::pair<JSValue, bool> cases[] = {
        {notANumber, false}, {-0.0, false}, {0.0, false},  {"", false},        {nullptr, false},
        {JSValue(), false},  {false, false}, {"0", true},  {"false", true},    {JSArray(), true},
        {JSObject(), true},  {true, true},  {-1, true},    {std::numeric_limits<double>::infinity(), true},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(value.truthy(), expected) << value;
}

TEST(JSValueTests, JSStringFollowsToString)
{
    // Inside an array null and undefined become empty text, although on their own they are spelled
    // out further down.
    EXPECT_EQ(JSValue::array({1, nullptr, JSValue::array({2}), JSValue(), "a"}).jsString(),
              JSString("1,,2,,a"));
    // The inner arrays join first: [null,[1,2]] gives ",1,2", and the outer join adds ",3".
    EXPECT_EQ(JSValue::array({JSValue::array({nullptr, JSValue::array({1, 2})}), 3}).jsString(),
              JSString(",1,2,3"));
    EXPECT_EQ(JSValue::array({JSObject(), true, 0.5}).jsString(), JSString("[object Object],true,0.5"));
    EXPECT_EQ(JSValue::array({nullptr}).jsString(), JSString(""));
    EXPECT_EQ(JSValue(JSArray()).jsString(), JSString(""));
    EXPECT_EQ(JSValue(JSObject()).jsString(), JSString("[object Object]"));
    EXPECT_EQ(JSValue().jsString(), JSString("undefined"));
    EXPECT_EQ(JSValue(nullptr).jsString(), JSString("null"));
    EXPECT_EQ(JSValue(false).jsString(), JSString("false"));
    EXPECT_EQ(JSValue(-0.0).jsString(), JSString("0"));
    EXPECT_EQ(JSValue(1e21).jsString(), JSString("1e+21"));
    // The letter x is no hex digit and so ends the escape: the string is a lone surrogate and an
    // x, and the surrogate must come through unreplaced.
    EXPECT_EQ(JSValue(JSString(u"\xD800x")).jsString(), JSString(u"\xD800x"));
}

TEST(JSValueTests, PlainReadsNeverFail)
{
    EXPECT_EQ(JSValue(JSString(u"h\u00e9llo"))["length"], JSValue(5));
    // Length counts UTF-16 units, so this one character outside the basic plane counts as two.
    EXPECT_EQ(JSValue(JSString(u"\U0001F600"))["length"], JSValue(2));
    EXPECT_EQ(JSValue::array({1, 2, 3})["length"], JSValue(3));
    // The subscript looks up named members and does not reach elements or characters, even with a
    // numeric name.
    EXPECT_TRUE(JSValue::array({1})["0"].isUndefined());
    EXPECT_TRUE(JSValue("abc")["0"].isUndefined());
    EXPECT_TRUE(JSValue(nullptr)["id"].isUndefined());
    EXPECT_TRUE(JSValue()["id"].isUndefined());
    EXPECT_TRUE(JSValue(4)["length"].isUndefined());
    // Objects have no length of their own; they give one only when it was stored as a member.
    EXPECT_TRUE(JSValue(JSObject())["length"].isUndefined());
    EXPECT_EQ(JSValue(JSObject{{"length", 9}})["length"], JSValue(9));
}

TEST(JSValueTests, StructuralEquality)
{
    // Equality here is neither == nor === of the language: NaN equals NaN, and member order
    // counts. It is the key order that counts, so {1,0} equals {0,1} because index keys sort,
    // while {a,b} differs from {b,a}. An undefined member is not the same as a missing one.
    const struct {
        JSValue a, b;
        bool equal;
    } cases[] = {
        {notANumber, notANumber, true},
        {0.0, -0.0, true},
        {1, true, false},
        {"1", 1, false},
        {nullptr, JSValue(), false},
        {JSValue(), JSValue(), true},
        {JSValue::array({1, "x"}), JSValue::array({1, "x"}), true},
        {JSValue::array({1}), JSValue::array({1, 1}), false},
        {JSValue::array({JSValue()}), JSValue::array({nullptr}), false},
        {JSObject{{"a", 1}, {"b", 2}}, JSObject{{"a", 1}, {"b", 2}}, true},
        {JSObject{{"a", 1}, {"b", 2}}, JSObject{{"b", 2}, {"a", 1}}, false},
        {JSObject{{"1", 1}, {"0", 0}}, JSObject{{"0", 0}, {"1", 1}}, true},
        {JSObject{{"a", JSValue()}}, JSObject(), false},
        {JSObject{{"a", JSValue::array({notANumber})}}, JSObject{{"a", JSValue::array({notANumber})}}, true},
    };
    // Each pair is tried both ways round, so a comparison that looks at one side only is caught.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a << " == " << c.b;
        EXPECT_EQ(c.b == c.a, c.equal) << c.b << " == " << c.a;
    }
}

TEST(JSValueObjectTests, SpreadWithoutAndNullishAssignment)
{
    JSObject left{{"a", 1}, {"b", 2}};
    JSObject right{{"b", 3}, {"c", 4}};
    // b keeps its place from the left side and takes the value of the right; neither input may
    // change.
    JSObject merged = left.merging(right);
    EXPECT_EQ(merged, (JSObject{{"a", 1}, {"b", 3}, {"c", 4}}));
    EXPECT_EQ(left, (JSObject{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(right, (JSObject{{"b", 3}, {"c", 4}}));
    // The other object's entries come in its key order, index keys first.
    JSObject spread = JSObject{{"x", 0}}.merging(withKeys({"y", "5", "1"}));
    EXPECT_EQ(spread.insertionOrder()[1].key, JSString("1"));
    EXPECT_EQ(left.merging(left), left);

    JSObject source = withKeys({"c", "3", "a", "b"});
    JSObject rest = source.without({"a", "missing"});
    EXPECT_EQ(rest.keys(), (Keys{"3", "c", "b"}));
    // The result is built in key order, so "3" is now first even in raw insertion order, although
    // source had c there.
    EXPECT_EQ(rest.insertionOrder().front().key, JSString("3"));
    EXPECT_EQ(source.count(), 4u);

    JSObject o{{"zero", 0}, {"no", false}, {"empty", ""}, {"nil", nullptr}, {"undef", JSValue()}};
    int runs = 0;
    auto compute = [&] {
        ++runs;
        return JSValue("set");
    };
    // These are falsy but not nullish, so they stay, and the function must not even be called.
    for (const char* key : {"zero", "no", "empty"})
        o.assignIfNullish(key, compute);
    EXPECT_EQ(runs, 0);
    o.assignIfNullish("nil", compute);
    o.assignIfNullish("undef", compute);
    o.assignIfNullish("new", compute);
    // One run each for null, undefined and a missing member.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(o, (JSObject{{"zero", 0}, {"no", false}, {"empty", ""}, {"nil", "set"}, {"undef", "set"},
                           {"new", "set"}}));

    // A plain value serves as well; an undefined result still creates the member.
    o.assignIfNullish("zero", JSValue(1));
    o.assignIfNullish("plain", "value");
    o.assignIfNullish("none", [] { return JSValue(); });
    EXPECT_EQ(o["zero"], JSValue(0));
    EXPECT_EQ(o["plain"], JSValue("value"));
    EXPECT_TRUE(o.has("none"));
}

TEST(JSValueCodingTests, EncodeFollowsTheMappingRules)
{
    JSValue value = JSObject{{"b", JSValue::array({1, JSValue(), nullptr, true})},
                             {"skip", JSValue()},
                             {"1", JSString(u"a\xD800")},
                             {JSString(u"k\xDC00"), JSObject()},
                             {"inf", std::numeric_limits<double>::infinity()}};
    TraceEncoder encoder;
    value.encode(encoder);
    // The index key comes first, the undefined member is left out but undefined in a list becomes
    // nil, and each lone surrogate turns into the three UTF-8 bytes of U+FFFD.
    EXPECT_EQ(encoder.trace, "{1:'a\xEF\xBF\xBD',b:[1,nil,nil,true],k\xEF\xBF\xBD:{},inf:Infinity}");

    TraceEncoder scalars;
    JSValue::array({JSValue(), nullptr, "", JSArray()}).encode(scalars);
    EXPECT_EQ(scalars.trace, "[nil,nil,'',[]]");

    TraceEncoder failing;
    failing.failOnDouble = 2;
    EXPECT_THROW(JSValue::array({1, 2, 3}).encode(failing), std::runtime_error);
    // The exception passes straight out, so the list is never closed.
    EXPECT_EQ(failing.trace, "[1");
}

TEST(JSValueCodingTests, DecodeTriesContainersThenScalars)
{
    Node document = node(Node::Kind::Keyed);
    document.members.emplace_back("z", boolean(true));
    document.members.emplace_back("list", list({scalar(1), text("x"), node(Node::Kind::Nil)}));
    document.members.emplace_back("2", node(Node::Kind::Keyed));
    document.members.emplace_back("e", list({}));
    document.members.emplace_back("z", scalar(5)); // repeated key: first place, later value

    NodeDecoder decoder(document);
    JSValue value = JSValue::decode(decoder);
    ASSERT_TRUE(value.isObject());
    // z is first in insertion order, although keys() would put the index key "2" before it.
    EXPECT_EQ(value.objectValue()->insertionOrder().front().key, JSString("z"));
    EXPECT_EQ(value, JSValue(JSObject{{"z", 5},
                                      {"list", JSValue::array({1, "x", nullptr})},
                                      {"2", JSObject()},
                                      {"e", JSArray()}}));

    Node truth = boolean(true);
    NodeDecoder boolDecoder(truth);
    JSValue b = JSValue::decode(boolDecoder);
    // A boolean must come out as a boolean and not as the number 1.
    EXPECT_TRUE(b.isBool());
    EXPECT_EQ(b, JSValue(true));

    Node broken = list({scalar(1), node(Node::Kind::Broken)});
    NodeDecoder brokenDecoder(broken);
    // A failure deep in a list ends the whole decode; no partial value comes back.
    EXPECT_THROW(JSValue::decode(brokenDecoder), std::runtime_error);

    JSValue::AnyKey fromInteger(int64_t{42});
    EXPECT_EQ(fromInteger.stringValue, "42");
    EXPECT_FALSE(fromInteger.intValue());
}
