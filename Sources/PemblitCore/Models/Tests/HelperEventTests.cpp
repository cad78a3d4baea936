/*
 * Checks the JSON lines that HelperEvent writes and reads. A single table pairs events with their
 * exact lines and drives both directions: event to line, and line back to an equal event. Further
 * tests cover line breaks inside a payload, which malformed lines give none, where decoding is
 * lenient, and what counts as equal. The last test runs a script in Node.js and compares its
 * JSON.stringify output with the lines built here, for texts and numbers that are easy to format
 * differently.
 */
#include "PemblitCore/Models/HelperEvent.h"

#include "PemblitCore/JS/JSON.h"

#include "Support/NodeOracle.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace pemblit;

namespace {

// The text must be a JSON object, because objectValue gives a null pointer for any other kind and
// the result is dereferenced at once. The return copies the object before the temporary parsed
// value is destroyed.
JSObject parsed(std::string_view text)
{
    return *JSON::parse(text).objectValue();
}

// An event and the exact text of its line. A new kind of event needs an entry here to be covered
// in both directions.
struct LineCase {
    HelperEvent event;
    const char* line;
};

std::vector<LineCase> lineCases()
{
    // The keys b and a are deliberately out of alphabetical order, to show that a payload keeps
    // its own order. Null details and an empty project list are present values and must be
    // written, not left out.
    return {
        {HelperEvent::state(parsed(R"({"b":1,"a":{"tasks":[]}})")),
         R"({"type":"state","state":{"b":1,"a":{"tasks":[]}}})"},
        {HelperEvent::audioStart("r1"), R"({"type":"audioStart","id":"r1"})"},
        {HelperEvent::audioStop("r1"), R"({"type":"audioStop","id":"r1"})"},
        {HelperEvent::marksSettled("a", true), R"({"type":"marksSettled","id":"a","committed":true})"},
        {HelperEvent::marksSettled("a", false), R"({"type":"marksSettled","id":"a","committed":false})"},
        {HelperEvent::marksPending("r2"), R"({"type":"marksPending","id":"r2"})"},
        {HelperEvent::projectConnected(parsed(R"({"cwd":"/p","agent":{"agent":"codex"}})")),
         R"({"type":"projectConnected","config":{"cwd":"/p","agent":{"agent":"codex"}}})"},
        {HelperEvent::taskDetails(JSValue::null()), R"({"type":"taskDetails","details":null})"},
        {HelperEvent::taskDetails(JSValue(parsed(R"({"id":"t1","diff":"-a\n+b"})"))),
         R"({"type":"taskDetails","details":{"id":"t1","diff":"-a\n+b"}})"},
        {HelperEvent::agents(parsed(R"({"codex":{"ready":true},"claude":{"ready":false}})")),
         R"({"type":"agents","agents":{"codex":{"ready":true},"claude":{"ready":false}}})"},
        {HelperEvent::suggestions({"/a", "/b c"}), R"({"type":"suggestions","projects":["/a","/b c"]})"},
        {HelperEvent::suggestions({}), R"({"type":"suggestions","projects":[]})"},
        {HelperEvent::projectConnectionFailed(), R"({"type":"projectConnectionFailed"})"},
    };
}

TEST(HelperEventLine, EveryKindWithTypeFirstAndFieldsInOrder)
{
    for (const LineCase& c : lineCases()) {
        // The whole text is compared, so a changed field order or an added space fails.
        EXPECT_EQ(c.event.line().utf8(), c.line);
        // Readers of the table's lines see type first because it is the first key of the object,
        // not because the writer moves it.
        EXPECT_EQ(c.event.object().keys()[0], JSString("type"));
        EXPECT_EQ(c.event.object()["type"], JSValue(rawValue(c.event.kind())));
    }
}

TEST(HelperEventLine, ReadsBackToTheSameEvent)
{
    for (const LineCase& c : lineCases()) {
        auto back = HelperEvent::parse(JSString(c.line));
        // The assertion stops the test before an empty optional is dereferenced.
        ASSERT_TRUE(back) << c.line;
        EXPECT_EQ(*back, c.event) << c.line;
        // Writing the parsed event again must give the same text, so nothing is lost or reordered
        // on the way.
        EXPECT_EQ(back->line().utf8(), c.line);
    }
}

TEST(HelperEventLine, LinesNeverBreakInsideAnEvent)
{
    // The id holds a line feed, a carriage return and U+2028. The first two must not appear raw in
    // the output, or one event would be split over several lines; U+2028 is covered by the round
    // trip at the end.
    JSString id(std::u16string_view(u"a\nb\rc\u2028d"));
    std::string line = HelperEvent::audioStart(id).line().utf8();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    // The parsed id must have its original characters back, so the breaks were escaped and not
    // removed.
    EXPECT_EQ(HelperEvent::parse(JSString(line))->as<HelperEvent::AudioStart>()->id, id);
}

TEST(HelperEventDecode, MalformedEventsGiveNone)
{
    // The lines fall into three groups: values that are not objects, a type that is missing or not
    // an exact match, and a payload member that is missing or of the wrong kind. Nothing is
    // converted, so committed as 1 is refused.
    const char* lines[] = {
        "null",
        "[]",
        "\"state\"",
        R"({})",
        R"({"type":1})",
        R"({"type":"State","state":{}})",
        R"({"type":"marksSettled "})",
        R"({"type":"state"})",
        R"({"type":"state","state":[]})",
        R"({"type":"audioStart"})",
        R"({"type":"audioStop","id":1})",
        R"({"type":"marksSettled","id":"a"})",
        R"({"type":"marksSettled","id":"a","committed":1})",
        R"({"type":"marksPending","id":null})",
        R"({"type":"projectConnected","config":"x"})",
        R"({"type":"agents","agents":null})",
        R"({"type":"suggestions","projects":"/a"})",
    };
    for (const char* line : lines)
        EXPECT_FALSE(HelperEvent::parse(JSString(line))) << line;
    // Text that is not JSON throws, unlike the valid JSON above, which gives none. A caller has to
    // handle both.
    EXPECT_THROW(HelperEvent::parse(""), JSONSyntaxError);
}

TEST(HelperEventDecode, LenientWhereThePayloadAllowsIt)
{
    // Details are taken as they are, undefined when missing; extra members are dropped.
    auto details = HelperEvent::parse(R"({"type":"taskDetails"})");
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->as<HelperEvent::TaskDetails>()->details.isUndefined());
    // Undefined details leave the key out when written again, whereas null details would be
    // written as null.
    EXPECT_EQ(details->line().utf8(), R"({"type":"taskDetails"})");
    auto failed = HelperEvent::parse(R"({"extra":1,"type":"projectConnectionFailed"})");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), HelperEvent::Kind::projectConnectionFailed);
    // A wrong element is skipped and the rest kept: the number 2 goes, /a and /b stay. A projects
    // member that is not an array refuses the whole event, as the malformed lines show.
    auto projects = HelperEvent::parse(R"({"type":"suggestions","projects":["/a",2,"/b"]})");
    EXPECT_EQ(projects->as<HelperEvent::Suggestions>()->projects, (std::vector<JSString>{"/a", "/b"}));
}

TEST(HelperEventEquality, CaseAndPayloads)
{
    EXPECT_EQ(HelperEvent::audioStart("a"), HelperEvent::audioStart("a"));
    // The payloads are the same here, so only the kind makes the events differ.
    EXPECT_NE(HelperEvent::audioStart("a"), HelperEvent::audioStop("a"));
    EXPECT_NE(HelperEvent::marksSettled("a", true), HelperEvent::marksSettled("a", false));
    // Strings compare by code units, not by canonical equivalence.
    EXPECT_NE(HelperEvent::audioStart(JSString(std::u16string_view(u"\u00E9"))),
              HelperEvent::audioStart(JSString(std::u16string_view(u"e\u0301"))));
    // Key order is part of equality for object payloads, even when the values match.
    EXPECT_NE(HelperEvent::state(parsed(R"({"a":1,"b":2})")), HelperEvent::state(parsed(R"({"b":2,"a":1})")));
    EXPECT_EQ(HelperEvent::taskDetails(JSValue::null()), HelperEvent::taskDetails(JSValue::null()));
    // Null and undefined are different details, in line with their different output.
    EXPECT_NE(HelperEvent::taskDetails(JSValue::null()), HelperEvent::taskDetails(JSValue()));
}

// --- Node.js as the oracle for the text of a line --------------------------------------

TEST(HelperEventNode, LinesMatchJSONStringify)
{
    PEMBLIT_SKIP_WITHOUT_NODE();
    // The same texts on both sides, as JavaScript escapes.
    const std::array<std::pair<const char*, std::u16string_view>, 8> texts{{
        {"'a\\nb\\rc'", u"a\nb\rc"},
        {"'\\u2028\\u2029'", u"\u2028\u2029"},
        {"'\\ud800x\\udfff'", u"\xD800x\xDFFF"},
        {"'\\ud83d\\ude00'", u"\U0001F600"},
        {"'\\u0000\\u001f\\u007f'", std::u16string_view(u"\0\x1F\x7F", 3)},
        {"'\"\\\\/'", u"\"\\/"},
        {"'\\t\\b\\f'", u"\t\b\f"},
        {"'caf\\u00e9'", u"caf\u00e9"},
    }};
    std::string script;
    // Each text adds three output lines: as an id, as an array element and as an object key. The
    // first column is JavaScript source, quotes included, and goes into the script as it is.
    for (const auto& [js, units] : texts) {
        script += "console.log(JSON.stringify({type:'marksSettled',id:" + std::string(js) +
                  ",committed:false}));\n";
        script +=
            "console.log(JSON.stringify({type:'suggestions',projects:[" + std::string(js) + ",'/a']}));\n";
        // The integer-like keys are set after the text key but come first in ascending order, as
        // JavaScript enumerates them. For café the line holds the state
        // {"1":1e+21,"2":0,"café":1.5e-7}: negative zero loses its sign, and the other two numbers
        // use exponents.
        script += "console.log(JSON.stringify({type:'state',state:{[" + std::string(js) +
                  "]:1.5e-7,'2':-0,'1':1e21}}));\n";
    }
    const auto run = testsupport::NodeOracle::evaluate(script);
    ASSERT_TRUE(run.ok());
    const std::vector<std::string> expected = testsupport::NodeOracle::lines(run.output);
    // Eight texts with three lines each make 24. The check must come before the indexing below,
    // which would otherwise read past the end if the script printed less.
    ASSERT_EQ(expected.size(), texts.size() * 3);
    for (size_t i = 0; i < texts.size(); ++i) {
        JSString text(texts[i].second);
        JSObject state;
        // The members are set in the same order as in the script, so the enumeration order is put
        // to the same test on both sides.
        state.set(text, 1.5e-7);
        state.set("2", -0.0);
        state.set("1", 1e21);
        // The results for text i start at i * 3, in the order the script prints them: for i = 2
        // they are entries 6, 7 and 8.
        EXPECT_EQ(HelperEvent::marksSettled(text, false).line().utf8(), expected[i * 3]) << texts[i].first;
        EXPECT_EQ(HelperEvent::suggestions({text, "/a"}).line().utf8(), expected[i * 3 + 1])
            << texts[i].first;
        EXPECT_EQ(HelperEvent::state(state).line().utf8(), expected[i * 3 + 2]) << texts[i].first;
    }
}

} // namespace
