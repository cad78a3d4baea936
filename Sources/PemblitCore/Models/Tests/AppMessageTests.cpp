/*
 * Checks how one line of JSON becomes an AppMessage and how its members read back. Most tests go
 * through the message helper, which parses a line and hands out the model; others call the static
 * converters directly for values JSON text cannot express. Two kinds of reading are kept apart:
 * typed properties that come back absent for a member of another kind, and the protocol
 * conversions, which turn odd input into false, 0 or NaN. The last test covers equality and the
 * decode functions, which throw where parse gives none.
 */
#include "PemblitCore/Models/AppMessage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pemblit;

namespace {

// Returns a copy of the parsed model. Valid JSON that is not an object throws here, so a bad
// fixture ends the test instead of dereferencing an empty optional; a syntax error leaves parse as
// its own exception.
AppMessage message(std::string_view line)
{
    auto parsed = AppMessage::parse(JSString(line));
    if (!parsed) throw std::runtime_error("not an object");
    return *parsed;
}

TEST(AppMessageParse, LinesAndTheirOutcomes)
{
    // Three results are told apart: a model, an empty optional for valid JSON of another kind, and
    // a thrown JSONSyntaxError for text that is not JSON.
    enum Outcome { object, none, syntaxError };
    struct Case {
        const char* line;
        Outcome outcome;
    };
    // White space around the object is accepted, but an empty or blank line is a syntax error, not
    // none. An object without a type still parses, since the kind is only looked up later.
    const Case cases[] = {
        {R"({"type":"listen","id":"r1"})", object},
        {"  {\"type\":\"stop\"}\t\r", object},
        {"{}", object},
        {"[1]", none},
        {"[{\"type\":\"listen\"}]", none},
        {"1", none},
        {"\"listen\"", none},
        {"true", none},
        {"null", none},
        {"{", syntaxError},
        {"", syntaxError},
        {"   ", syntaxError},
        {"{\"type\":\"listen\"} x", syntaxError},
        {"{type:\"listen\"}", syntaxError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        switch (c.outcome) {
        case object:
            EXPECT_TRUE(AppMessage::parse(JSString(c.line)));
            break;
        case none:
            EXPECT_FALSE(AppMessage::parse(JSString(c.line)));
            break;
        case syntaxError:
            EXPECT_THROW(AppMessage::parse(JSString(c.line)), JSONSyntaxError);
            break;
        }
    }
}

TEST(AppMessageKind, EveryKindReadsFromItsTypeAndNothingElseDoes)
{
    size_t count = 0;
    for (AppMessage::Kind kind : allCases<AppMessage::Kind>()) {
        AppMessage m;
        m.set("type", JSValue(rawValue(kind)));
        EXPECT_EQ(m.kind(), kind) << rawValue(kind);
        EXPECT_EQ(m.type(), rawValue(kind));
        ++count;
    }
    // The fixed count keeps the loop from passing on a short or empty list. Adding or removing a
    // kind means changing this number and the text list in the enumeration tests.
    EXPECT_EQ(count, 27u);
    // Matching is exact: case and a leading space matter, and the right text under another key
    // names nothing.
    const char* ignored[] = {R"({"type":"Configure"})", R"({"type":"CONFIGURE"})", R"({"type":" listen"})",
                             R"({"type":"unknown"})",   R"({"type":""})",          R"({"type":1})",
                             R"({"type":null})",        R"({"type":["listen"]})",  R"({"kind":"listen"})"};
    for (const char* line : ignored)
        EXPECT_FALSE(message(line).kind()) << line;
    // A number is not converted to text, so type() is absent as well as kind().
    EXPECT_FALSE(message(R"({"type":1})").type());
}

TEST(AppMessageFields, ConversionsOfTheProtocol)
{
    // Flag: only the JSON value true.
    const std::pair<const char*, bool> flags[] = {
        {"true", true},     {"false", false}, {"1", false},  {"\"true\"", false},
        {"\"yes\"", false}, {"null", false},  {"{}", false},
    };
    for (const auto& [value, expected] : flags) {
        SCOPED_TRACE(value);
        // Each value is spliced in as raw JSON, so "1" in the table is the number 1 and only the
        // quoted entries are strings.
        EXPECT_EQ(message(std::string(R"({"on":)") + value + "}").on(), expected);
        EXPECT_EQ(message(std::string(R"({"pushToTalk":)") + value + "}").pushToTalk(), expected);
        EXPECT_EQ(AppMessage::flag(JSON::parse(std::string_view(value))), expected);
    }
    EXPECT_FALSE(message("{}").on());
    // A default JSValue is undefined, the same as a missing member.
    EXPECT_FALSE(AppMessage::flag(JSValue()));

    // Mark count: a finite whole number, else 0.
    const std::pair<const char*, double> marks[] = {
        {"3", 3},    {"0", 0},    {"-2", -2}, {"3.5", 0},     {"\"3\"", 0},
        {"null", 0}, {"true", 0}, {"[3]", 0}, {"1e21", 1e21}, {"1e400", 0},
    };
    // Negative whole numbers pass through, while 3.5 gives 0 and is not rounded. 1e21 is still
    // whole and stays; 1e400 is beyond the range of a double, so it is not finite and gives 0.
    for (const auto& [value, expected] : marks) {
        SCOPED_TRACE(value);
        EXPECT_EQ(message(std::string(R"({"marks":)") + value + "}").marks(), expected);
    }
    EXPECT_EQ(message("{}").marks(), 0);
    // JSON has no way to write NaN or infinity, so these go straight to the converter.
    EXPECT_EQ(AppMessage::markCount(JSValue(std::nan(""))), 0);
    EXPECT_EQ(AppMessage::markCount(JSValue(-INFINITY)), 0);

    // Stop time: absent gives none, a number itself, anything else NaN.
    EXPECT_FALSE(message(R"({"type":"stop","id":"r1"})").stopAt());
    EXPECT_EQ(message(R"({"at":12.5})").stopAt(), 12.5);
    // A member that is present but null counts as given, so it yields NaN and not none. NaN never
    // equals itself, hence isnan in place of an equality check.
    for (const char* value : {"null", "\"12\"", "true", "{}", "[]"}) {
        auto at = message(std::string(R"({"at":)") + value + "}").stopAt();
        ASSERT_TRUE(at) << value;
        EXPECT_TRUE(std::isnan(*at)) << value;
    }
    EXPECT_FALSE(AppMessage::stopTime(JSValue()));
}

TEST(AppMessageFields, TypedPropertiesReadOnlyTheirKind)
{
    // The adjacent literals join into one line of JSON. The cwd and agent inside config differ
    // from the top-level ones, so a read from the wrong level shows.
    AppMessage m = message(R"({"type":"configure","config":{"cwd":"/p","agent":{"agent":"codex"}},)"
                           R"("key":"sk-1","cwd":"/w","id":"t1","agent":{"agent":"claude","model":"m"},)"
                           R"("at":1,"lastVoicedAt":2,"data":"AAAA"})");
    EXPECT_EQ(m.kind(), AppMessage::Kind::configure);
    ASSERT_TRUE(m.config());
    EXPECT_EQ(m.config()->cwd(), JSString("/p"));
    EXPECT_EQ(m.config()->agent()->knownAgent(), AgentName::codex);
    EXPECT_EQ(m.key(), JSString("sk-1"));
    EXPECT_EQ(m.cwd(), JSString("/w"));
    EXPECT_EQ(m.id(), JSString("t1"));
    EXPECT_EQ(m.agent()->model(), JSString("m"));
    EXPECT_EQ(m.at(), 1);
    EXPECT_EQ(m.lastVoicedAt(), 2);
    EXPECT_EQ(m.data(), JSString("AAAA"));

    // The same members again, each with a value of another kind: config is an array holding an
    // object, and at is the text of a number. Every read must be absent, with no conversion.
    AppMessage wrong = message(R"({"config":[{}],"key":1,"cwd":null,"id":7,"agent":"codex","at":"1",)"
                               R"("lastVoicedAt":null,"data":["AAAA"]})");
    EXPECT_FALSE(wrong.config());
    EXPECT_FALSE(wrong.key());
    EXPECT_FALSE(wrong.cwd());
    EXPECT_FALSE(wrong.id());
    EXPECT_FALSE(wrong.agent());
    EXPECT_FALSE(wrong.at());
    EXPECT_FALSE(wrong.lastVoicedAt());
    EXPECT_FALSE(wrong.data());
    // The members themselves stay as they came.
    EXPECT_EQ(wrong["id"], JSValue(7));
}

TEST(AppMessageModel, EqualityAndShape)
{
    // Equality compares the parsed records, so spacing does not matter but key order does.
    EXPECT_EQ(message(R"({"type":"stop","id":"a"})"), message(R"({ "type" : "stop", "id" : "a" })"));
    EXPECT_NE(message(R"({"type":"stop","id":"a"})"), message(R"({"id":"a","type":"stop"})"));
    EXPECT_THROW(AppMessage::decode(JSON::parse(std::string_view("null"))), ModelShapeError);
    // The text is valid JSON, so the failure comes from the shape check in decode and not from the
    // parser.
    EXPECT_THROW(AppMessage::decodeJSON("[1]"), ModelShapeError);
    AppMessage m = AppMessage::decodeJSON(R"({"type":"mark","shape":"loop"})");
    EXPECT_EQ(m.kind(), AppMessage::Kind::mark);
    // Fields a kind does not name are kept in the object for the handler.
    EXPECT_EQ(JSON::stringify(m.encode())->utf8(), R"({"type":"mark","shape":"loop"})");
}

} // namespace
