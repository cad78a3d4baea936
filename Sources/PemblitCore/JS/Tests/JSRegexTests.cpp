/*
 * Compares JSRegex with real ECMAScript behaviour and pins down its edge cases. Tables pair an
 * expression in the engine's syntax with its ECMAScript twin; the oracle test runs the first here,
 * puts the second to node and compares the answers as text, index by index. The other tests state
 * expected results by hand for code unit offsets, lone surrogates, literal replacement, split
 * edges, use from several threads and patterns that fail to compile.
 */
#include "PemblitCore/JS/JSRegex.h"
#include "PemblitCore/JS/JSText.h"

#include "Support/NodeOracle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace pemblit::stringtest {
// Defined in JSStringTests.cpp.
std::vector<std::string> askNode(const std::vector<std::string>& requests);
std::string hex(const JSString& s);
std::string hexList(const std::vector<JSString>& pieces);
} // namespace pemblit::stringtest

using namespace pemblit;
using namespace pemblit::stringtest;

namespace {

// Takes UTF-16 literals, so a test can write a lone surrogate as a subject.
JSString units(std::u16string_view u) { return JSString(u); }

// Spliced into the engine's expressions where the ECMAScript column of the same row has \s.
const std::string space = JSText::spaceClass;

// The same expression in the engine's syntax and in ECMAScript's, with the inputs to try.
struct Pattern {
    // This one is compiled by JSRegex, while `js` is sent to node. Both must mean the same, or a
    // mismatch says nothing about JSRegex.
    std::string icu;
    std::string js;
    bool caseInsensitive;
    // Left empty in the random patterns of the oracle test, which generates its own texts.
    std::vector<std::u16string> inputs;
};

const std::vector<Pattern>& matchTable()
{
    // The rows include groups that take no part in a match, patterns that match empty, look-behind
    // and lone surrogates. Literals such as u"a\xD800" u"b" are split in two because a hex escape
    // would otherwise swallow the b as another digit.
    static const std::vector<Pattern> table = {
        {space + "+",
         "\\s+",
         false,
         {u"a  b\t\nc", u"\u00A0x\u3000\uFEFF", u"\u0085 \u200B\u180E", u"", u"   "}},
        {"^(?:(?:[cC][aA][nN]|[cC][oO][uU][lL][dD]|[wW][oO][uU][lL][dD]) [yY][oO][uU]" + space +
             "+|[pP][lL][eE][aA][sS][eE]" + space + "+)",
         "^(?:(?:[cC][aA][nN]|[cC][oO][uU][lL][dD]|[wW][oO][uU][lL][dD]) [yY][oO][uU]\\s+"
         "|[pP][lL][eE][aA][sS][eE]\\s+)",
         false,
         {u"Can you  make it red", u"PLEASE\tdo it", u"could  you x", u"pleasefoo", u" please x",
          u"Would you\u3000go"}},
        {"sk-[A-Za-z0-9_-]{8,}", "sk-[A-Za-z0-9_-]{8,}", false,
         {u"key sk-abcdefgh and sk-short sk-1234567890_-x.", u"SK-abcdefghij", u"xsk-abcdefgh\U0001F600"}},
        {" \\(reference \\d+\\)", " \\(reference \\d+\\)", false,
         {u"Fix this (reference 1) and that (reference 23).", u"(reference 1)", u" (reference )"}},
        {"^Mark \\d+: ", "^Mark \\d+: ", false, {u"Mark 12: arrow", u"Mark : x", u" Mark 1: x"}},
        {"(a)|(b)", "(a)|(b)", false, {u"abc", u"cba"}},
        {"(x)?y", "(x)?y", false, {u"y xy xxy"}},
        {"(\\w+)@(\\w+)\\.com", "(\\w+)@(\\w+)\\.com", false, {u"mail ann@host.com, bob@x.com.", u"@.com"}},
        {"x*", "x*", false, {u"axxbx", u"", u"xx"}},
        {"(?<=a)b", "(?<=a)b", false, {u"ab bb ab"}},
        {"\\bcat\\b", "\\bcat\\b", false, {u"cat concat cat_ cat.", u"cats"}},
        {"a(.)b", "a(.)b", false, {u"a\xD800" u"b a\xDC00" u"b axb"}},
        {"color", "color", true, {u"Color COLOR cOlOr colour"}},
        {"^hsla?\\(\\s*(\\d+)", "^hsla?\\(\\s*(\\d+)", true, {u"HSL( 120deg", u"hsla(0,100%)", u"xhsl(1)"}},
        {"[a-z]+", "[a-z]+", true, {u"ABC def GhI"}},
    };
    return table;
}

// Pieces of the split; patterns without capture groups, whose ECMAScript split adds nothing.
const std::vector<Pattern>& splitTable()
{
    // Many inputs aim at empty pieces: ",a,,b," split on a comma gives "", "a", "", "b" and "".
    static const std::vector<Pattern> table = {
        {",", ",", false, {u"a,b", u",a,,b,", u"", u"abc", u","}},
        {space + "*", "\\s*", false, {u"ab", u"a b  c", u" a ", u"", u"\t"}},
        {"x*", "x*", false, {u"axxbx", u"xx", u"b"}},
        {"(?:)", "(?:)", false, {u"abc", u"", u"\U0001F600\U0001F600"}},
        {"(?=b)", "(?=b)", false, {u"abab", u"bb"}},
        {"(?<=,)", "(?<=,)", false, {u"a,b,c", u",,"}},
        {"\\b", "\\b", false, {u"hi there", u"  "}},
        {"^", "^", false, {u"ab\ncd"}},
        {"$", "$", false, {u"ab"}},
        {"(?:" + space + "*,)+" + space + "*", "(?:\\s*,)+\\s*", false, {u"a , b,,c ,", u" ,"}},
        {"X", "X", true, {u"axbXc"}},
    };
    return table;
}

// Writes each match as [start,end,[groups]], with group 0 being the whole match. For "(x)?y" on
// "y" that is [[0,1,[hex of y,null]]]. The result is compared as a plain string, so punctuation
// and spacing must equal node's answer exactly.
std::string matchesJSON(const std::vector<JSRegex::Match>& found)
{
    std::string out = "[";
    for (size_t i = 0; i < found.size(); ++i) {
        const auto& m = found[i];
        out += (i ? ",[" : "[") + std::to_string(m.range.start) + "," + std::to_string(m.range.end) + ",[";
        for (size_t g = 0; g < m.groups.size(); ++g) {
            out += g ? "," : "";
            // An absent group becomes null, which keeps it distinct from a group that matched the
            // empty string.
            out += m.groups[g] ? "\"" + hex(*m.groups[g]) + "\"" : "null";
        }
        out += "]]";
    }
    return out + "]";
}

TEST(JSRegexOracle, MatchesSplitsAndTestsAgreeWithNode)
{
    PEMBLIT_SKIP_WITHOUT_NODE();
    std::vector<std::string> requests;
    std::vector<std::string> ours;
    // One question for node and our own answer to it.
    auto ask = [&](const char* op, const Pattern& p, const JSString& s, std::string answer) {
        std::string flags = p.caseInsensitive ? "i" : "";
        // Four fields separated by single spaces. Without flags two spaces stand side by side, so
        // the subject stays in the fourth place.
        requests.push_back(std::string(op) + " " + hex(JSString(p.js)) + " " + flags + " " + hex(s));
        // Grows in step with `requests`: the same index in both vectors is the same question.
        ours.push_back(std::move(answer));
    };
    for (const auto& p : matchTable()) {
        JSRegex regex(p.icu, p.caseInsensitive);
        for (const auto& input : p.inputs) {
            JSString s(input);
            ask("match", p, s, matchesJSON(regex.matches(s)));
            ask("test", p, s, regex.test(s) ? "true" : "false");
        }
    }
    for (const auto& p : splitTable()) {
        JSRegex regex(p.icu, p.caseInsensitive);
        for (const auto& input : p.inputs) {
            JSString s(input);
            ask("rsplit", p, s, hexList(regex.split(s)));
        }
    }
    // Random ASCII texts through patterns that can match empty, at boundaries or by
    // look-around, where the split loop and the engine's enumeration are easiest to get wrong.
    const std::vector<Pattern> random = {
        {",", ",", false, {}},
        {space + "*", "\\s*", false, {}},
        {"a*", "a*", false, {}},
        {"(?:a|b,)", "(?:a|b,)", false, {}},
        {"\\b", "\\b", false, {}},
        {"(?<=a)", "(?<=a)", false, {}},
        {"(?=,)", "(?=,)", false, {}},
        {"b?", "b?", false, {}},
        {"A+", "A+", true, {}},
    };
    // The fixed seed yields the same texts on each run, so a mismatch can be reproduced.
    std::mt19937 generator(5);
    const char alphabet[] = "ab, A";
    for (int i = 0; i < 80; ++i) {
        std::string text;
        // Lengths run from 0 to 6, so empty texts occur too. The index below is taken modulo 5 to
        // cover the five characters and leave out the terminating null.
        int length = static_cast<int>(generator() % 7);
        for (int k = 0; k < length; ++k)
            text += alphabet[generator() % 5];
        JSString s(text);
        for (const auto& p : random) {
            JSRegex regex(p.icu, p.caseInsensitive);
            // 80 texts, 9 patterns and 2 operations add 1440 questions to those from the tables.
            ask("rsplit", p, s, hexList(regex.split(s)));
            ask("match", p, s, matchesJSON(regex.matches(s)));
        }
    }
    auto answers = askNode(requests);
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(ours[i], answers[i]) << requests[i];
}

TEST(JSRegexSearch, OffsetsAreCodeUnitsAndGroupsKeepTheStringsOwnUnits)
{
    JSRegex letters("[a-z]+");
    auto found = letters.matches(units(u"\U0001F600ab\U0001F600cd"));
    ASSERT_EQ(found.size(), 2u);
    // The emoji takes units 0 and 1, so "ab" covers 2 up to but not including 4; after the second
    // emoji "cd" starts at 6.
    EXPECT_EQ(found[0].range, (JSRegex::Range{2, 4}));
    EXPECT_EQ(found[1].range, (JSRegex::Range{6, 8}));
    EXPECT_EQ(found[1].range.length(), 2u);

    // The engine sees U+FFFD for a lone surrogate, while the group gives back the surrogate.
    JSRegex replacement("x(\\x{FFFD})(y)?");
    auto lone = replacement.matches(units(u"x\xDBFFz"));
    ASSERT_EQ(lone.size(), 1u);
    // The whole match, the surrogate and the optional (y). The last took no part, yet keeps its
    // place as an empty optional.
    EXPECT_EQ(lone[0].groups.size(), 3u);
    EXPECT_EQ(*lone[0].groups[0], units(u"x\xDBFF"));
    EXPECT_EQ(*lone[0].groups[1], units(u"\xDBFF"));
    EXPECT_FALSE(lone[0].groups[2].has_value());
    // A well-formed pair is one character for the engine.
    JSRegex dot("^.$");
    EXPECT_TRUE(dot.test(units(u"\U0001F600")));
    EXPECT_TRUE(dot.test(units(u"\xD800")));
    // A low surrogate followed by a high one forms no pair, so the engine sees two characters and
    // ^.$ fails.
    EXPECT_FALSE(dot.test(units(u"\xDC00\xD800")));
    EXPECT_TRUE(JSRegex("colou?r", true).test("COLOR"));
    EXPECT_FALSE(JSRegex("colou?r").test("COLOR"));
    EXPECT_TRUE(JSRegex("x*").matches("").size() == 1);
}

TEST(JSRegexReplace, ReplacementIsLiteral)
{
    JSRegex digits("([0-9]+)");
    // $1, $& and $$ have special meaning in ECMAScript replacement strings, but here the text goes
    // in unchanged, once for "1" and once for "22".
    EXPECT_EQ(digits.replaceAll("a1b22c", "$1$&$$\\0"), JSString("a$1$&$$\\0b$1$&$$\\0c"));
    EXPECT_EQ(digits.replaceAll("12", ""), JSString());
    // The empty matches before a, before b and at the end each receive a dash.
    EXPECT_EQ(JSRegex("x*").replaceAll("ab", "-"), JSString("-a-b-"));
    JSRegex secret("sk-[A-Za-z0-9_-]{8,}");
    // "sk-x" stays because one character follows the prefix and the pattern asks for at least
    // eight. The lone surrogate ahead of the match must survive the copy.
    EXPECT_EQ(secret.replaceAll(units(u"\xD800 sk-abcdefgh9 sk-x"), "[redacted]"),
              units(u"\xD800 [redacted] sk-x"));
    JSString untouched("nothing here");
    // Compares buffer addresses, not contents: without a match the result shares the input's
    // storage.
    EXPECT_EQ(digits.replaceAll(untouched, "#").data(), untouched.data());
}

TEST(JSRegexSplit, EdgesOfTheSplitLoop)
{
    using List = std::vector<JSString>;
    EXPECT_EQ(JSRegex(",").split("a,b"), (List{"a", "b"}));
    // The empty match between the letters splits them, while those at the start and end add no
    // empty pieces.
    EXPECT_EQ(JSRegex(space + "*").split("ab"), (List{"a", "b"}));
    // On an empty subject the outcome depends on whether the pattern matches it: x* does and gives
    // no pieces, while the comma below doesn't and gives one empty piece.
    EXPECT_EQ(JSRegex("x*").split(""), List{});
    EXPECT_EQ(JSRegex(",").split(""), List{""});
    // Capture groups add no pieces.
    EXPECT_EQ(JSRegex("(,)").split("a,b"), (List{"a", "b"}));
    // An empty match inside a surrogate pair must not stall the loop; the pieces are
    // single units, as in ECMAScript.
    EXPECT_EQ(JSRegex("(?:)").split(units(u"\U0001F600\U0001F600")).size(), 4u);
    // The lone surrogate comes out as a piece of its own, not as a replacement character.
    EXPECT_EQ(JSRegex("(?:)").split(units(u"a\xD800" u"b")), (List{"a", units(u"\xD800"), "b"}));
}

TEST(JSRegexSharing, OneCompiledPatternServesManyThreads)
{
    JSRegex words("[A-Za-z]+");
    JSString text("one two three four five six seven eight nine ten");
    std::vector<std::thread> threads;
    // Sized before any thread starts, so elements never move, and each thread writes only its own
    // slot without a lock.
    std::vector<size_t> counts(4, 0);
    for (size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&, t] {
            // Each thread uses a private copy and the shared original in turn, so both ways of
            // sharing are exercised.
            JSRegex copy = words;
            for (int i = 0; i < 300; ++i)
                counts[t] += copy.matches(text).size() + words.split(text).size();
        });
    }
    // Joining first makes the threads' writes visible to the checks below.
    for (auto& thread : threads)
        thread.join();
    // Each round finds 10 words and 11 pieces: the 9 gaps between words plus an empty piece at
    // either end. That makes 300 * 21 = 6300 per thread.
    for (size_t count : counts)
        EXPECT_EQ(count, 300u * (10 + 11));
}

TEST(JSRegexDeathTest, PatternThatDoesNotCompileStops)
{
    // The constructor itself has to end the process, not throw. The statement runs in a child
    // process whose error output must contain the quoted text.
    EXPECT_DEATH(JSRegex("(unclosed"), "does not compile");
}

} // namespace
