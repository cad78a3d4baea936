/*
 * Checks the JSON reader and writer against written-out expectations, then against Node.js on
 * generated text. failure turns a parse into an error position and compact turns a value into
 * text, and most tables of cases run through them. Trees from nestedArrays and nestedObjects have
 * to go through dismantle before they leave scope. For the comparison, TextMaker makes valid texts
 * from a fixed seed, mutated damages copies of them, and askNode sends the whole list at once,
 * with answers matched to cases by index. samePosition then decides whether two differing error
 * positions still mean the same error.
 */
#include "PemblitCore/JS/JSON.h"

#include "PemblitCore/JS/JSNumber.h"

#include "Support/NodeOracle.h"
#include "Support/OracleText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace pemblit;

namespace {

JSString units(std::u16string_view u) {
    return JSString(u);
}

// Position of the syntax error, or -1 when the text parses.
int64_t failure(const JSString& text) {
    // Only the syntax error is caught; any other exception leaves the helper and fails the test
    // that called it. Real positions start at 0, so -1 cannot be mistaken for one.
    try {
        JSON::parse(text);
    } catch (const JSONSyntaxError& error) {
        return error.position;
    }
    return -1;
}

// Drops the result of write, so a value that has no JSON text shows up as an empty string.
std::u16string compact(const JSValue& value) {
    std::u16string out;
    JSON::write(value, out);
    return out;
}

std::u16string repeated(std::u16string_view piece, size_t count) {
    std::u16string out;
    out.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Deep values are built and taken apart level by level: the value's own destructor recurses.
JSValue nestedArrays(size_t depth) {
    // The innermost array is empty and comes on top of the count: depth 0 gives [], and depth 2
    // gives [[[]]], three arrays.
    JSValue v = JSValue(JSArray());
    for (size_t i = 0; i < depth; ++i)
        v = JSValue(JSArray(std::vector<JSValue>{std::move(v)}));
    return v;
}

JSValue nestedObjects(size_t depth) {
    // Here the count is exact: depth 2 gives {"a":{"a":1}}, two objects around a number.
    JSValue v = JSValue(1);
    for (size_t i = 0; i < depth; ++i) {
        JSObject o;
        o.set("a", std::move(v));
        v = JSValue(std::move(o));
    }
    return v;
}

// Takes the only child out of its container, then lets v drop the emptied container, so no
// destructor sees more than one level. It follows element 0 of an array or the key "a" of an
// object, the shapes the two builders make, and stops at an empty array or a plain value.
void dismantle(JSValue& v) {
    for (;;) {
        JSValue inner;
        if (JSArray* a = v.mutableArray(); a && !a->empty())
            inner = std::move(a->mutableElements()[0]);
        else if (JSObject* o = v.mutableObject(); o && o->findMutable("a"))
            inner = std::move(*o->findMutable("a"));
        else
            return;
        // The child goes through a local because it lives inside v, whose old container is
        // released by this assignment.
        v = std::move(inner);
    }
}

// --- Reading ---------------------------------------------------------------------------

TEST(JSONReadErrors, FailAtTheFirstOffendingUnit) {
    struct Case {
        std::u16string text;
        int64_t position;
    };
    // Positions count UTF-16 units from 0. A broken literal fails at its first letter ("trux" at
    // 0), but a complete one followed by more text fails at the extra unit ("truex" at 4). A
    // leading 0 ends the number, so "01" fails at 1. A bad escape fails at the unit after the
    // backslash, even when the text ends inside it. Otherwise, text that stops too early fails at
    // its length, as "[" does at 1.
    const Case cases[] = {
        {u"", 0},
        {u"   ", 3},
        {u"[1,]", 3},
        {u"{} x", 3},
        {u"[1 2]", 3},
        {u"nul", 0},
        {u"trux", 0},
        {u"truex", 4},
        {u"[fals]", 1},
        {u"-", 1},
        {u"-x", 1},
        {u".5", 0},
        {u"+1", 0},
        {u"01", 1},
        {u"[01]", 2},
        {u"-01", 2},
        {u"1.", 2},
        {u"1.e5", 2},
        {u"1e", 2},
        {u"1e+", 3},
        {u"1.5.3", 3},
        {u"{\"a\":1,}", 7},
        {u"{\"a\" 1}", 5},
        {u"{\"a\"", 4},
        {u"{\"a\":", 5},
        {u"{1:2}", 1},
        {u"{", 1},
        {u"[", 1},
        {u"[,1]", 1},
        {u"[]]", 2},
        {u"{\"a\":1 \"b\"}", 7},
        {u"\"abc", 4},
        {u"\"a\nb\"", 2},
        {u"\"a\tb\"", 2},
        {u"\"\\x\"", 2},
        {u"\"\\", 2},
        {u"\"\\u12\"", 2},
        {u"\"\\u", 2},
        {u"\"\\u00zz\"", 2},
        {u"[\"\U0001F600\"x]", 5},
        // Only space, tab, line feed and carriage return separate tokens.
        {u"\u00a01", 0},
        {u"\ufeff1", 0},
        {u"\f1", 0},
        {u"1\v", 1},
        {u"'a'", 0},
    };
    // The text is shown in quoted form so that control characters in it appear as escapes in the
    // failure message.
    for (const Case& c : cases)
        EXPECT_EQ(failure(units(c.text)), c.position) << JSON::quote(units(c.text)).utf8();
}

TEST(JSONReadErrors, MessageNamesThePosition) {
    try {
        JSON::parse(JSString(""));
        FAIL() << "empty text parsed";
    } catch (const JSError& error) {
        EXPECT_EQ(error.description(), "Invalid JSON at position 0");
    }
    try {
        JSON::parse(JSString("[true, fals]"));
        FAIL() << "bad literal parsed";
    } catch (const JSONSyntaxError& error) {
        EXPECT_EQ(error.description(), "Invalid JSON at position 7");
        EXPECT_EQ(error, JSONSyntaxError(7));
    }
}

TEST(JSONRead, ValuesAndContainers) {
    JSValue v =
        JSON::parse(JSString(" {\"a\" : [1, -2.5e3, true, false, null, \"x\"], \"b\":{} ,\"c\":[]}\r\n\t"));
    // An ASSERT, because the pointer from objectValue() is dereferenced on the next line.
    ASSERT_TRUE(v.isObject());
    const JSObject& o = *v.objectValue();
    ASSERT_EQ(o.keys(), (std::vector<JSString>{"a", "b", "c"}));
    EXPECT_EQ(o["a"], JSValue::array({1, -2500.0, true, false, nullptr, "x"}));
    EXPECT_EQ(o["b"], JSValue(JSObject()));
    EXPECT_EQ(o["c"], JSValue(JSArray()));
}

// The second "a" changes the value in the slot the first one made, so the keys stay a, b and the
// text written back starts with "a":3.
TEST(JSONRead, RepeatedKeyKeepsFirstPositionAndLaterValue) {
    JSValue v = JSON::parse(JSString("{\"a\":1,\"b\":2,\"a\":3}"));
    EXPECT_EQ(v.objectValue()->keys(), (std::vector<JSString>{"a", "b"}));
    EXPECT_EQ((*v.objectValue())["a"], JSValue(3));
    EXPECT_EQ(compact(v), u"{\"a\":3,\"b\":2}");
}

TEST(JSONRead, Escapes) {
    // Raw string literals hand the backslashes to the JSON reader untouched; in an ordinary
    // literal the C++ compiler would resolve the escapes first.
    EXPECT_EQ(JSON::parse(JSString(R"("\"\\\/\b\f\n\r\t")")), JSValue(units(u"\"\\/\b\f\n\r\t")));
    EXPECT_EQ(JSON::parse(JSString(R"("\u0041\u00e9\uFFFF")")), JSValue(units(u"A\u00e9\uffff")));
    // An emoji from its two escaped surrogates; a lone one stays lone and writes back lower case.
    EXPECT_EQ(JSON::parse(JSString(R"("\uD83D\uDE00")")), JSValue(units(u"\U0001F600")));
    JSValue lone = JSON::parse(JSString(R"("a\uDC00b")"));
    // The literal is split because a \x escape takes in every hex digit that follows, and the b
    // would be read as part of the number.
    EXPECT_EQ(lone.stringValue()->view(), std::u16string_view(u"a\xdc00"
                                                              u"b"));
    EXPECT_EQ(compact(lone), u"\"a\\udc00b\"");
    // Raw units are taken as they are, lone surrogates included.
    std::u16string raw = u"\"\xd800\u00e9\"";
    EXPECT_EQ(JSON::parse(units(raw)).stringValue()->view(), std::u16string_view(u"\xd800\u00e9"));
}

TEST(JSONRead, Numbers) {
    struct Case {
        const char* text;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The cases cover signed zeros, overflow to infinity, underflow to zero and rounding.
    // 2.4703282292062328e-324 lies just above half of the smallest subnormal and rounds up to it,
    // and 9007199254740993 lies midway between two doubles and goes to the even one,
    // 9007199254740992. The last exponent is too long for any built-in integer type and still has
    // to give infinity.
    const Case cases[] = {
        {"0", 0.0},
        {"-0", -0.0},
        {"-0.0e5", -0.0},
        {"0.1", 0.1},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"1E+2", 100.0},
        {"5e-324", 5e-324},
        {"2.4703282292062328e-324", 5e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"9007199254740993", 9007199254740992.0},
        {"0.000001", 1e-6},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.00000000000000000000000000000000000000000000001e46", 0.1},
        {"1e99999999999999999999999", inf},
    };
    for (const Case& c : cases) {
        JSValue v = JSON::parse(JSString(c.text));
        ASSERT_TRUE(v.isNumber()) << c.text;
        double d = *v.numberValue();
        EXPECT_EQ(d, c.value) << c.text;
        // The sign is compared separately because -0.0 == 0.0 holds, so the check above would
        // accept a lost minus.
        EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << c.text;
    }
}

TEST(JSONRead, UTF8PositionsCountDecodedUnits) {
    // Bracket, quotation mark, two units of the emoji, quotation mark: the x stands at 5.
    EXPECT_EQ(failure(JSString::fromUTF8("[\"\xF0\x9F\x98\x80\"x]")), 5);
    try {
        const char bytes[] = "[\"\xF0\x9F\x98\x80\"x]";
        // One less than sizeof leaves out the terminating null, which is not part of the text. The
        // x is byte 7 of the input, since the emoji takes four bytes, but the position must still
        // be 5.
        JSON::parseUTF8(bytes, sizeof bytes - 1);
        FAIL();
    } catch (const JSONSyntaxError& error) {
        EXPECT_EQ(error.position, 5);
    }
    // An ill-formed byte reads as U+FFFD.
    const char bad[] = "\"a\xFF\"";
    EXPECT_EQ(JSON::parseUTF8(bad, sizeof bad - 1), JSValue(units(u"a\ufffd")));
}

// --- Depth -----------------------------------------------------------------------------

TEST(JSONDepth, NestingUpToTheBoundReads) {
    const size_t depth = JSON::maxDepth;
    JSValue v = JSON::parse(JSString(repeated(u"[", depth) + repeated(u"]", depth)));
    size_t levels = 0;
    // Walks down through element 0 and counts the innermost empty array before leaving. Without
    // the break the loop step would read element 0 of an empty array.
    for (const JSValue* at = &v; at->isArray(); at = &(*at->arrayValue())[0]) {
        ++levels;
        if (at->arrayValue()->empty()) break;
    }
    EXPECT_EQ(levels, depth);
}

TEST(JSONDepth, DeeperTextFailsAtTheBracketThatGoesTooDeep) {
    const int64_t bound = JSON::maxDepth;
    struct Case {
        std::u16string text;
        int64_t position;
    };
    // Each position is the number of allowed levels times the units per level: {"a": has 5 units,
    // so the first brace too many stands at bound * 5. The mixed case opens two levels in 6 units,
    // so its figure holds for an even bound, and its 300 repeats open 600 levels, which must be
    // more than the bound.
    const Case cases[] = {
        {repeated(u"[", bound + 1) + repeated(u"]", bound + 1), bound},
        {repeated(u"{\"a\":", bound + 1) + u"1" + repeated(u"}", bound + 1), bound * 5},
        {repeated(u"[{\"k\":", 300), (bound / 2) * 6},
        // Far past any stack: fails as quickly, with the ordinary error.
        {repeated(u"[", 1000000), bound},
        {repeated(u"{\"\":", 1000000), bound * 4},
        {repeated(u"[ ", 1000000), bound * 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(units(c.text)), c.position) << c.text.size();
}

TEST(JSONDepth, WriterDoesNotRecurse) {
    const size_t depth = 200000;
    JSValue arrays = nestedArrays(depth);
    std::u16string out = compact(arrays);
    // One pair of brackets more than depth, for the empty array in the middle.
    EXPECT_EQ(out, repeated(u"[", depth + 1) + repeated(u"]", depth + 1));
    std::string bytes = JSON::stringifyUTF8(arrays);
    EXPECT_EQ(bytes.size(), 2 * (depth + 1));
    // Must run before arrays leaves scope, or its destructor would recurse through 200000 levels.
    dismantle(arrays);

    JSValue objects = nestedObjects(depth);
    EXPECT_EQ(compact(objects), repeated(u"{\"a\":", depth) + u"1" + repeated(u"}", depth));
    dismantle(objects);

    // Indented output of a deep value: each level adds one gap.
    const size_t shallow = 3000;
    JSValue indented = nestedArrays(shallow);
    std::optional<JSString> text = JSON::stringify(indented, 1);
    ASSERT_TRUE(text);
    // Level L: "[", line feed, L + 1 spaces, the child, line feed, L spaces, "]"; innermost "[]".
    EXPECT_EQ(text->length(), 5 * shallow + shallow * (shallow - 1) + 2);
    dismantle(indented);
}

// --- Writing ---------------------------------------------------------------------------

TEST(JSONWrite, KeyOrderAndUndefined) {
    JSObject o;
    o.set("b", 1);
    o.set("1", 2);
    o.set("a", JSValue());
    o.set("0", JSValue::array({JSValue(), 3}));
    o.set("c", JSObject{{"x", JSValue()}});
    // Keys that are array indices come first in rising order, then the others in the order they
    // were set, so "0" and "1" precede "b". Undefined becomes null inside an array, while in an
    // object its key is left out, which is why "a" is missing and "c" is empty.
    EXPECT_EQ(compact(JSValue(o)), u"{\"0\":[null,3],\"1\":2,\"b\":1,\"c\":{}}");
    EXPECT_EQ(compact(JSValue::array({JSValue()})), u"[null]");
    EXPECT_EQ(compact(JSObject{{"u", JSValue()}}), u"{}");

    std::u16string buffer = u"keep";
    // A top-level undefined has no text: write returns false and leaves the buffer as it was,
    // stringify gives no value, and stringifyUTF8 gives an empty string.
    EXPECT_FALSE(JSON::write(JSValue(), buffer));
    EXPECT_EQ(buffer, u"keep");
    EXPECT_FALSE(JSON::stringify(JSValue()).has_value());
    EXPECT_EQ(JSON::stringifyUTF8(JSValue()), "");
}

TEST(JSONWrite, NumbersAndLiterals) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(
        compact(JSValue::array({-0.0, 1e21, 1e-7, 0.1, 123, inf, -inf, std::nan(""), true, false, nullptr})),
        u"[0,1e+21,1e-7,0.1,123,null,null,null,true,false,null]");
    // Infinity can come from reading as well: 1e400 is valid text but overflows, so it is written
    // back as null and does not survive a round trip.
    EXPECT_EQ(compact(JSON::parse(JSString("[1e400,-0]"))), u"[null,0]");
}

TEST(JSONWrite, StringLiterals) {
    std::u16string s = u"\"\\/\b\t\n\f\r\x01\x1f\x7f\u00e9\u2028\U0001F600";
    s += u'\xd800';
    s += u'x';
    s += u'\xdfff';
    EXPECT_EQ(JSON::quote(units(s)).view(),
              std::u16string_view(u"\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\u00e9\u2028\U0001F600"
                                  u"\\ud800x\\udfff\""));
    // The UTF-8 writer escapes the same units and encodes the rest.
    EXPECT_EQ(JSON::stringifyUTF8(JSValue(units(s))), JSON::quote(units(s)).utf8());
    std::u16string into = u">";
    JSON::escape(0xABCD, into);
    EXPECT_EQ(into, u">\\uabcd");
}

// The byte writer works in blocks of units: a pair, an escape or a wide unit on a block's
// edge, and output appended to what the buffer already holds, give the unit writer's text.
TEST(JSONWrite, UTF8AcrossBlocksAndAppended) {
    // The lengths sit around 1024 and 2048. With 1023 letters in front, the emoji's two halves
    // take indices 1023 and 1024. The pieces cover one pair, an escape, units of two and three
    // UTF-8 bytes, and a lone surrogate that the letter after it must not complete.
    for (size_t at : {1015u, 1022u, 1023u, 1024u, 1025u, 2047u}) {
        for (std::u16string_view piece : {std::u16string_view(u"\U0001F600"), std::u16string_view(u"\n"),
                                          std::u16string_view(u"\u6771"), std::u16string_view(u"\xe9"),
                                          std::u16string_view(u"\xd800")}) {
            std::u16string text(at, u'a');
            text += piece;
            text += std::u16string(40, u'b');
            JSValue value = JSValue::array({JSValue(units(text)), 0.1, -1e-7, 12});
            std::string out = "kept";
            ASSERT_TRUE(JSON::writeUTF8(value, out));
            EXPECT_EQ(out, "kept" + JSString(compact(value)).utf8()) << "at " << at;
        }
    }
}

TEST(JSONWrite, Indentation) {
    EXPECT_EQ(JSON::stringify(JSValue::array({1, 2}), 2)->view(), std::u16string_view(u"[\n  1,\n  2\n]"));
    EXPECT_EQ(JSON::stringify(JSValue(JSArray()), 2)->view(), std::u16string_view(u"[]"));
    EXPECT_EQ(JSON::stringify(JSValue(JSObject()), 2)->view(), std::u16string_view(u"{}"));
    EXPECT_EQ(JSON::stringify(JSObject{{"u", JSValue()}}, 2)->view(), std::u16string_view(u"{}"));
    EXPECT_EQ(
        JSON::stringify(JSObject{{"a", JSValue::array({JSObject{{"b", 1}}})}, {"u", JSValue()}}, 1)->view(),
        std::u16string_view(u"{\n \"a\": [\n  {\n   \"b\": 1\n  }\n ]\n}"));
    // A width above ten is cut to ten spaces, and a negative one gives the compact form.
    EXPECT_EQ(JSON::stringify(JSValue::array({1}), 12)->view(), std::u16string_view(u"[\n          1\n]"));
    EXPECT_EQ(JSON::stringify(JSValue::array({1}), -3)->view(), std::u16string_view(u"[1]"));
    // A caller's own indentation is where nested lines start.
    std::u16string out;
    EXPECT_TRUE(JSON::write(JSValue::array({1}), out, u"\t", u">>"));
    // The starting indentation goes in front of every line after the first, the closing bracket's
    // included, and not before the opening bracket, which the caller has already placed.
    EXPECT_EQ(out, u"[\n>>\t1\n>>]");
}

// --- Node.js as the oracle -------------------------------------------------------------

using testsupport::OracleText;

struct Case {
    std::u16string text;
    int indent = -1; // -1: compact
};

// One node run over the whole corpus; one answer line per case, empty when node failed.
std::vector<std::string> askNode(const std::vector<Case>& cases) {
    std::vector<std::string> requests;
    for (const Case& c : cases) {
        // "p" asks for compact output and "i" carries an indent. The text travels as hex units, so
        // line feeds and lone surrogates cannot disturb a protocol of one request per line.
        if (c.indent < 0)
            requests.push_back("p " + OracleText::hexUnits(c.text));
        else
            requests.push_back("i " + std::to_string(c.indent) + ' ' + OracleText::hexUnits(c.text));
    }
    return testsupport::NodeOracle::answers(
               testsupport::NodeOracle::source("Sources/PemblitCore/JS/Tests/oracles/json.js"), requests)
        .value_or(std::vector<std::string>{});
}

// Random JSON text: every construct, white space of each kind, escapes of every form, keys
// that are array indices and keys that only look like them, repeated keys.
class TextMaker {
public:
    explicit TextMaker(uint32_t seed) : m_random(seed) {}

    // Kinds 6 and 7 are the containers. From depth 5 only kinds 0 to 5 can be drawn, so recursion
    // ends with at most five containers inside each other.
    std::u16string value(int depth = 0) {
        std::u16string out;
        space(out);
        int kind = pick(depth >= 5 ? 6 : 8);
        switch (kind) {
        case 0:
            out += pick(2) ? u"true" : u"false";
            break;
        case 1:
            out += u"null";
            break;
        case 2:
        case 3:
            number(out);
            break;
        case 4:
        case 5:
            string(out);
            break;
        case 6: {
            out += u'[';
            int n = pick(5);
            for (int i = 0; i < n; ++i) {
                if (i) out += u',';
                out += value(depth + 1);
            }
            space(out);
            out += u']';
            break;
        }
        default: {
            out += u'{';
            int n = pick(5);
            for (int i = 0; i < n; ++i) {
                if (i) out += u',';
                space(out);
                key(out);
                space(out);
                out += u':';
                out += value(depth + 1);
            }
            space(out);
            out += u'}';
        }
        }
        space(out);
        return out;
    }

    // Takes the remainder of the raw generator output, whose sequence the standard fixes, instead
    // of a library distribution, whose results may differ between implementations. n must be above
    // 0. Adding or reordering calls changes all the texts made after that point.
    int pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }

private:
    void space(std::u16string& out) {
        static const char16_t spaces[] = u" \t\n\r";
        // Usually adds nothing, and one time in four adds a unit and tries again. pick(4) leaves
        // out the literal's terminating null.
        while (pick(4) == 0)
            out += spaces[pick(4)];
    }

    void key(std::u16string& out) {
        static const char16_t* const keys[] = {u"\"id\"",         u"\"type\"",       u"\"0\"",   u"\"1\"",
                                               u"\"10\"",         u"\"9\"",          u"\"01\"",  u"\"-0\"",
                                               u"\"4294967294\"", u"\"4294967295\"", u"\"1.5\"", u"\"\"",
                                               u"\" 1\"",         u"\"\\u0031\""};
        if (pick(3))
            out += keys[pick(std::size(keys))];
        else
            string(out);
    }

    void number(std::u16string& out) {
        // Includes neighbours that round apart: 2.4703282292062327e-324 goes to 0 and the same
        // with 8 as last digit to 5e-324, while 1.7976931348623159e308 overflows to infinity.
        static const char16_t* const fixed[] = {u"0",
                                                u"-0",
                                                u"1e400",
                                                u"-1e400",
                                                u"1e-400",
                                                u"5e-324",
                                                u"2.4703282292062327e-324",
                                                u"2.4703282292062328e-324",
                                                u"1.7976931348623157e308",
                                                u"1.7976931348623159e308",
                                                u"9007199254740993",
                                                u"0.1",
                                                u"1e21",
                                                u"1e-7",
                                                u"123e-20",
                                                u"0.30000000000000004",
                                                u"4294967295"};
        if (pick(4) == 0) {
            out += fixed[pick(std::size(fixed))];
            return;
        }
        if (pick(3) == 0) out += u'-';
        if (pick(4) == 0) {
            out += u'0';
        } else {
            // The first digit is 1 to 9, because JSON allows a leading 0 only when it is the whole
            // integer part.
            out += static_cast<char16_t>(u'1' + pick(9));
            digits(out, pick(25));
        }
        if (pick(2)) {
            out += u'.';
            // At least one digit must follow the point, and the same holds for the exponent below;
            // otherwise the text would be invalid.
            digits(out, 1 + pick(20));
        }
        if (pick(3) == 0) {
            out += pick(2) ? u'e' : u'E';
            int sign = pick(3);
            if (sign) out += sign == 1 ? u'+' : u'-';
            digits(out, 1 + pick(3));
        }
    }

    void digits(std::u16string& out, int count) {
        for (int i = 0; i < count; ++i)
            out += static_cast<char16_t>(u'0' + pick(10));
    }

    void string(std::u16string& out) {
        static const char16_t* const escapes[] = {u"\\\"", u"\\\\", u"\\/", u"\\b",
                                                  u"\\f",  u"\\n",  u"\\r", u"\\t"};
        // Surrogate halves are listed singly, so neighbouring draws may form a pair or stay lone.
        // The quotation mark, the backslash and control characters are left out, since unescaped
        // they would end or break the string.
        static const char16_t raw[] = {u'a',      u'Z',      u' ',      u'\x7f',   u'\u00e9',
                                       u'\u2028', u'\ufeff', u'\xd83d', u'\xde00', u'\xdbff',
                                       u'\xdc00', u'/',      u'\'',     u'{',      u'0'};
        out += u'"';
        int n = pick(12);
        for (int i = 0; i < n; ++i) {
            switch (pick(4)) {
            case 0:
                out += escapes[pick(std::size(escapes))];
                break;
            case 1: {
                static const char16_t* const hex = u"0123456789abcdefABCDEF";
                static const unsigned interesting[] = {0x0000, 0x001f, 0x0022, 0x005c, 0x007f, 0xd800,
                                                       0xdbff, 0xdc00, 0xdfff, 0xfffe, 0x2028};
                out += u"\\u";
                if (pick(2)) {
                    unsigned unit = interesting[pick(std::size(interesting))];
                    // Writes the unit from its top four bits down, so 0x001f becomes 001f with its
                    // leading zeros. The index stays below 16 and gives lower-case letters; the
                    // random branch draws from all 22 digits and mixes the cases.
                    for (int shift = 12; shift >= 0; shift -= 4)
                        out += hex[(unit >> shift) & 0xF];
                } else {
                    for (int k = 0; k < 4; ++k)
                        out += hex[pick(22)];
                }
                break;
            }
            default:
                out += raw[pick(std::size(raw))];
            }
        }
        out += u'"';
    }

    std::mt19937 m_random;
};

// Breaks a text the ways texts break: a unit dropped, a stray unit, a unit swapped, cut short.
std::u16string mutated(TextMaker& maker, std::u16string text) {
    static const char16_t stray[] = {u'{', u'}', u'[', u']', u',',    u':',      u'"',  u'\\',
                                     u' ', u't', u'f', u'n', u'0',    u'-',      u'.',  u'e',
                                     u'E', u'+', u'x', u'u', u'\x01', u'\u00a0', u'\f', u'\xd800'};
    // Chosen before the kind of damage, and 0 for an empty text, because pick cannot take 0. The
    // result may still be valid JSON, for example when a space is dropped, so nothing here assumes
    // that it fails.
    size_t at = text.empty() ? 0 : static_cast<size_t>(maker.pick(static_cast<int>(text.size())));
    switch (maker.pick(4)) {
    case 0:
        if (!text.empty()) text.erase(at, 1);
        break;
    case 1:
        text.insert(at, 1, stray[maker.pick(std::size(stray))]);
        break;
    case 2:
        if (!text.empty()) text[at] = stray[maker.pick(std::size(stray))];
        break;
    default:
        text.resize(at);
    }
    return text;
}

// Tells whether the units from from up to to are a non-empty, incomplete beginning of true, false
// or null. In "trux" with 0 and 3 they are "tru", so the answer is yes; the whole word does not
// count. The from < to test runs before substr and also rejects a difference that wrapped around.
bool literalPrefix(std::u16string_view text, size_t from, size_t to) {
    for (std::u16string_view word : {u"true", u"false", u"null"}) {
        size_t n = to - from;
        if (from < to && n < word.size() && text.substr(from, n) == word.substr(0, n)) return true;
    }
    return false;
}

// Our position against V8's. A bad literal fails at its first letter and a bad \u escape at
// its u, where V8 names the unit that broke the word or the escape.
::testing::AssertionResult samePosition(std::u16string_view text, int64_t ours, const std::string& answer) {
    // Skips the two-character tag. What follows is the kind of error and then its positions, if
    // there are any; an unknown kind leaves ok false.
    std::istringstream fields(answer.substr(2));
    std::string kind;
    fields >> kind;
    std::vector<size_t> theirs;
    for (size_t n; fields >> n;)
        theirs.push_back(n);
    auto at = static_cast<size_t>(ours);
    bool ok = false;
    if (kind == "at") {
        ok = at == theirs.at(0) || literalPrefix(text, at, theirs.at(0));
    } else if (kind == "unicode") {
        ok = at >= 1 && at < text.size() && text[at] == u'u' && text[at - 1] == u'\\' && theirs.at(0) > at &&
             theirs.at(0) <= at + 5;
    } else if (kind == "end") {
        ok = at == text.size() || literalPrefix(text, at, text.size());
    } else if (kind == "token") {
        // Several positions may be listed for this kind, and agreeing with one of them is enough.
        for (size_t p : theirs)
            ok = ok || p == at || literalPrefix(text, at, p);
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ours " << ours << ", node: " << answer;
}

TEST(JSONNodeDifferential, CorpusAgreesWithNode) {
    PEMBLIT_SKIP_WITHOUT_NODE();

    std::vector<Case> cases;
    const char16_t* const fixed[] = {
        u"",
        u" ",
        u"[1,]",
        u"{} x",
        u"[1 2]",
        u"nul",
        u"trux",
        u"truex",
        u"-",
        u"-x",
        u".5",
        u"01",
        u"[01]",
        u"1.",
        u"1.e5",
        u"1e",
        u"1e+",
        u"{\"a\":1,}",
        u"{\"a\" 1}",
        u"\"abc",
        u"\"a\nb\"",
        u"\"\\x\"",
        u"\"\\u12\"",
        u"\"\\u\"",
        u"[\"\U0001F600\"x]",
        u"{\"a\":tru}",
        u"[tru",
        u"{\"b\":1,\"1\":2,\"a\":3}",
        u"{\"a\":1,\"b\":2,\"a\":3}",
        u"\"\\uD83D\\uDE00\"",
        u"\"\\uDC00\"",
        u"[\"\xd800\"]",
        u"-0",
        u"1e400",
        u"\u00a01",
        u"\ufeff{}",
        u"{\"a\":[]}",
        u"[[[]]]",
        u"{\"\":{\"\":{}}}",
        u"\"\\/\"",
    };
    for (const char16_t* text : fixed)
        cases.push_back({text});
    TextMaker maker(20240611);
    std::vector<std::u16string> valid;
    for (int i = 0; i < 3000; ++i) {
        valid.push_back(maker.value());
        // The text is kept in valid as well, since the next two loops draw on it for damaged
        // copies and indented output.
        cases.push_back({valid.back()});
    }
    for (int i = 0; i < 6000; ++i)
        cases.push_back(
            {mutated(maker, valid[static_cast<size_t>(maker.pick(static_cast<int>(valid.size())))])});
    // Indents run from 0 to 12, which takes in both no indentation and widths above the limit of
    // ten.
    for (int i = 0; i < 400; ++i)
        cases.push_back({valid[static_cast<size_t>(i)], i % 13});

    std::vector<std::string> answers = askNode(cases);
    // Has to stop the test here, because the loop below reads answers by the index of the case.
    ASSERT_EQ(answers.size(), cases.size()) << "node did not answer every case";

    int failures = 0;
    size_t errors = 0;
    std::map<std::string, int> kinds;
    // Stops after 20 failures to keep the report short. The tallies are then incomplete, so the
    // count checks at the end may fail too.
    for (size_t i = 0; i < cases.size() && failures < 20; ++i) {
        const Case& c = cases[i];
        const std::string& answer = answers[i];
        std::string shown = JSON::quote(units(c.text)).utf8();
        JSValue value;
        int64_t position = -1;
        try {
            value = JSON::parse(units(c.text));
        } catch (const JSONSyntaxError& error) {
            position = error.position;
        }
        // An answer starting with "v " carries node's output as hex units; anything else is
        // handled as an error.
        if (answer.rfind("v ", 0) == 0) {
            std::u16string expected = OracleText::unitsFromHex(answer.substr(2));
            if (position >= 0) {
                ADD_FAILURE() << shown << " failed at " << position << "; node reads it";
                ++failures;
                continue;
            }
            std::u16string ours;
            if (c.indent < 0)
                JSON::write(value, ours);
            else
                ours = JSON::stringify(value, c.indent)->u16();
            if (ours != expected ||
                (c.indent < 0 && JSON::stringifyUTF8(value) != JSString(expected).utf8())) {
                ADD_FAILURE() << shown << " writes " << JSString(ours).utf8() << "; node writes "
                              << JSString(expected).utf8();
                ++failures;
            }
            continue;
        }
        ++errors;
        // Takes the word after the tag, so "e at 5" counts under "at". Without a second space the
        // length is huge and substr takes the rest of the answer.
        ++kinds[answer.substr(2, answer.find(' ', 2) - 2)];
        if (position < 0) {
            ADD_FAILURE() << shown << " parsed; node: " << answer;
            ++failures;
            continue;
        }
        ::testing::AssertionResult same = samePosition(c.text, position, answer);
        if (!same) {
            ADD_FAILURE() << shown << ": " << same.message();
            ++failures;
        }
    }
    // The corpus must exercise both sides.
    EXPECT_GT(errors, 3000u);
    // There are 9440 cases, so errors must stay between 3000 and 6440, which keeps at least 3000
    // texts that node reads.
    EXPECT_LT(errors, cases.size() - 3000);
    for (const char* kind : {"at", "end", "token", "unicode"})
        EXPECT_GT(kinds[kind], 10) << kind;
    EXPECT_EQ(kinds["other"], 0);
}

} // namespace
