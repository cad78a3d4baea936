// Ambient speech, words and details, and repeated requests.

#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/Prompts/Queue.h"
#include "Support/PlainText.h"

#include <gtest/gtest.h>

namespace pemblit {
namespace {

using testsupport::utf8;

// Transcripts with no words at all count as ambient. Greetings do not chain freely: "hello hello"
// and "thanks bye" are requests here, although "Um, okay, thanks." is not, so a looser pattern
// would break the last rows.
TEST(QueueAmbientSpeech, TellsGreetingsAndFillerFromRequests)
{
    const struct {
        std::u16string transcript;
        bool ambient;
    } cases[] = {
        {u"", true},
        {u"?! ... —", true},
        {u"Hello there!", true},
        {u"Good morning, everyone.", true},
        {u"What's up?", true},
        {u"how\u2019s it going", true},
        {u"\uFF28\uFF25\uFF2C\uFF2C\uFF2F guys", true}, // full-width letters fold to ASCII
        {u"Um, okay, thanks.", true},
        {u"Yeah, that's nice", true},
        {u"hello hello", false},
        {u"hi there everyone", false},
        {u"okay make it red", false},
        {u"thanks bye", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Queue::isAmbientSpeech(JSString(c.transcript)), c.ambient) << JSString(c.transcript);
}

TEST(QueueWords, CutsAtEverythingButLettersAndNumbers)
{
    const struct {
        std::u16string text;
        std::vector<std::string> words;
    } cases[] = {
        {u"snake_case and-hyphen", {"snake", "case", "and", "hyphen"}},
        {u"Don\u2019t STOP what's", {"dont", "stop", "whats"}},
        {u"Cafe\u0301 x\u0301y", {"caf\u00e9", "x", "y"}},  // composed by NFKC; a lone combining mark cuts
        {u"\U0001D400b \u00BD 42", {"ab", "1", "2", "42"}}, // math bold A, ½ → 1⁄2
        {u"ab\xD800"
         u"cd \U00010400",
         {"ab", "cd", "\U00010428"}}, // lone surrogate cuts; Deseret lower-cased
        {u"  ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(Queue::words(JSString(c.text))), c.words) << JSString(c.text);
    // A number is not turned into text first: 12 gives no words, whereas the string "42" above
    // gives one.
    EXPECT_TRUE(Queue::words(JSValue(12)).empty());
    // "make", "the", "of" and "this" drop out. The result is a set, so repeats and order are lost.
    EXPECT_EQ(Queue::terms(JSValue("Make the title of this card bold")),
              (std::set<JSString>{"title", "card", "bold"}));
}

TEST(QueueWords, FindsWordsAtASCIIBoundaries)
{
    const struct {
        const char* text;
        bool pointing;
        bool retry;
    } cases[] = {
        {"make it red", true, false}, {"it\u00e4 red", true, false}, {"\u00e4it", true, false},
        {"item red", false, false},   {"do it2", false, false},      {"try again", false, true},
        {"still2 red", false, false}, {"a_this", false, false},      {"reapply there", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Queue::containsWord(c.text, Queue::pointing()), c.pointing) << c.text;
        EXPECT_EQ(Queue::containsWord(c.text, Queue::retryWords()), c.retry) << c.text;
    }
    // These sizes pin the word lists, so adding or removing a word means updating the number here
    // as well.
    EXPECT_EQ(Queue::filler().size(), 39u);
    EXPECT_EQ(Queue::stopWords().size(), 22u);
    EXPECT_EQ(Queue::detailWords().size(), 38u);
}

TEST(QueueTerminal, IsAFinishedStatusString)
{
    for (const char* status : {"done", "failed", "interrupted"})
        EXPECT_TRUE(Queue::isTerminal(status)) << status;
    // The match is exact and takes strings only. ["done"] would print as "done" in JavaScript, yet
    // it is not a status.
    for (JSValue status :
         {JSValue("queued"), JSValue("Done"), JSValue(1), JSValue(), JSValue(JSArray{"done"})})
        EXPECT_FALSE(Queue::isTerminal(status)) << status;
}

// Matches keep their spelling and text order; folding case and sorting are left to details(). A
// number needs no boundary before it, so "abc12px" gives "12px", and a dot counts only with a
// digit after it, so "1." gives "1". Nine digits are too long for a colour, so "#123456789" falls
// back to the plain number. Quoted text is one match, which hides the "not" inside it, and quotes
// neither match when empty nor span a line break.
TEST(QueueDetails, MatchesQuotesColoursNumbersAndWords)
{
    const struct {
        std::u16string text;
        std::vector<std::string> matches;
    } cases[] = {
        {u"do not move", {"not"}},
        {u"nothing", {}},
        {u"abc12px", {"12px"}},
        {u"1.5rem -3PX +2 1. 7.x 10% 12ms 4s 2em",
         {"1.5rem", "-3PX", "+2", "1", "7", "10%", "12ms", "4s", "2em"}},
        {u"#fff #12345678 #123456789 #ab #abcg", {"#fff", "#12345678", "123456789"}},
        {u"say \"not red\" now", {"\"not red\""}},
        {u"\u201CSave\u201D `x` 'y' \"\" '\nno'", {"\u201CSave\u201D", "`x`", "'y'", "no"}},
        {u"Redo the left-top BLUE", {"left", "top", "BLUE"}},
        {u"\u017Fhow", {}}, // "show" must start with an ASCII word character
        {u"hide \u017Fhow", {"hide"}},
        {u"12\u017F", {"12\u017F"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(Queue::detailMatches(JSString(c.text))), c.matches) << JSString(c.text);

    // Compares whole requests by their normalised details: units and colour words ignore case,
    // quoted text keeps it, and order and repeats do not matter.
    const auto same = [](const char* a, const char* b) { return Queue::details(a) == Queue::details(b); };
    EXPECT_FALSE(same("Make the button red", "Make the button blue"));
    EXPECT_TRUE(same("Set the gap to 12px", "Set the gap to 12PX"));
    EXPECT_FALSE(same("Label it \"Save\"", "Label it \"save\""));
    EXPECT_TRUE(same("red then blue then red", "blue, red"));
    // Details are sorted by code unit and joined with NUL: 3 + 4 + 3 + 3 characters and three
    // separators make 16. The length is given because a NUL would otherwise end the text, and the
    // literal is split because "\0" followed directly by "2" would be read as one octal escape.
    EXPECT_EQ(Queue::details("red #FFF \"A\" 2px"), JSString(std::u16string_view(u"\"A\"\0#fff\0"
                                                                                 u"2px\0red",
                                                                                 16)));
    EXPECT_EQ(Queue::details(JSValue(5)), JSString());
}

// Runs the duplicate checks against a fixed clock, so that ages can be tested to the millisecond.
class QueueDuplicate : public testing::Test {
protected:
    static constexpr double now = 1712000000000;
    void SetUp() override
    {
        // The clock is shared by the whole process, so it is saved here and put back in TearDown,
        // which runs even after a failed assertion. Otherwise later tests would see the frozen
        // time.
        saved = JSRuntime::now;
        JSRuntime::now = [] { return now; };
    }
    void TearDown() override { JSRuntime::now = saved; }

    // Builds a task whose source equals its instruction. Extras are set last and so override the
    // defaults, which the retry cases rely on to change the source alone.
    static EditTask task(const char* instruction, JSObject extra = {})
    {
        JSObject object{{"title", "Button colour"}, {"instruction", instruction}, {"source", instruction}};
        for (const auto& [key, value] : extra.entries())
            object.set(key, value);
        return EditTask(std::move(object));
    }
    std::function<double()> saved;
};

TEST_F(QueueDuplicate, MatchesOpenAndJustFinishedRepeats)
{
    // Has no finishedAt on purpose: a done task of unknown age is not a duplicate.
    const JSObject done{{"status", "done"}};
    const auto finished = [](JSValue status, JSValue at) {
        return JSObject{{"status", status}, {"finishedAt", at}};
    };
    const JSArray screenA{JSObject{{"kind", "screen"}, {"title", "A"}}};
    const JSArray screenB{JSObject{{"kind", "screen"}, {"title", "B"}}};
    // An open task matches whatever its age, and one without a status counts as open. A done task
    // matches only while it is less than 45000 ms old, so 44999 passes and 45000 does not; failed
    // and interrupted ones never match here. Retry words are looked for in the new task's source,
    // even when the instruction is identical. Window titles block a match only when both are
    // present and differ.
    const struct {
        const char* name;
        EditTask earlier;
        EditTask fresh;
        bool duplicate;
    } cases[] = {
        {"open task, same words", task("Make the button red", {{"status", "queued"}}),
         task("make the  button RED!"), true},
        {"open task regardless of time", task("Make the button red", finished("editing", 0)),
         task("Make the button red"), true},
        {"done 44999 ms ago", task("Make the button red", finished("done", now - 44999)),
         task("Make the button red"), true},
        {"done 45000 ms ago", task("Make the button red", finished("done", now - 45000)),
         task("Make the button red"), false},
        {"retry word in the source", task("Make the button red", finished("done", now - 10)),
         task("Make the button red", {{"source", "make the button red again"}}), false},
        {"still in the source", task("Make the button red", finished("done", now - 10)),
         task("Make the button red", {{"source", "it is still not red"}}), false},
        {"failed", task("Make the button red", finished("failed", now - 10)), task("Make the button red"),
         false},
        {"interrupted", task("Make the button red", finished("interrupted", now)),
         task("Make the button red"), false},
        {"done without a finish time", task("Make the button red", done), task("Make the button red"), false},
        {"done at an unreadable time", task("Make the button red", finished("done", "soon")),
         task("Make the button red"), false},
        {"new task with a mark", task("Make the button red"),
         task("Make the button red", {{"contexts", JSArray{nullptr, JSObject{{"kind", "mark"}}}}}), false},
        {"different details", task("Make the button red"), task("Make the button blue"), false},
        {"different window titles", task("Make the button red", {{"contexts", screenA}}),
         task("Make the button red", {{"contexts", screenB}}), false},
        {"one window title missing", task("Make the button red", {{"contexts", screenA}}),
         task("Make the button red", {{"contexts", JSArray{JSObject{}}}}), true},
        {"pointing word", task("Make this red"), task("Make this red"), false},
        {"different words, loose title", task("Make the button red"), task("Turn the button red"), false},
        {"empty instruction", task(""), task(""), false},
    };
    // An unrelated queued task comes first in the list, so the search has to go past an entry that
    // does not match.
    for (const auto& c : cases)
        EXPECT_EQ(Queue::duplicateTask(
                      {EditTask(JSObject{{"status", "queued"}, {"instruction", "x"}}), c.earlier}, c.fresh),
                  c.duplicate)
            << c.name;
    EXPECT_FALSE(Queue::duplicateTask({}, task("Make the button red")));
}

TEST_F(QueueDuplicate, SpecificTitlesMatchByOverlappingTerms)
{
    // Both tasks carry this same long title, so the outcomes below turn on the instructions and
    // the status.
    const JSObject specific{{"title", "Update pricing table header layout spacing"}};
    const auto with = [&](const char* instruction) { return task(instruction, specific); };
    // Six and seven terms sharing five: 5/6 and 5/8 pass.
    EXPECT_TRUE(Queue::duplicateTask({with("alpha bravo charlie delta echo foxtrot")},
                                     with("alpha bravo charlie delta echo golf hotel")));
    // Sharing four never matches.
    EXPECT_FALSE(Queue::duplicateTask({with("alpha bravo charlie delta foxtrot")},
                                      with("alpha bravo charlie delta golf hotel")));
    // Five of six is overlap enough, but 5/11 fails the Jaccard ratio.
    EXPECT_FALSE(Queue::duplicateTask({with("alpha bravo charlie delta echo foxtrot")},
                                      with("alpha bravo charlie delta echo golf hotel india juliet kilo")));
    // A recently done task with a specific title needs the same words.
    JSObject recent = specific;
    // One second is well inside the 45000 ms window, so the next check fails on wording and not on
    // age. The same two instructions match above, where the earlier task is open.
    recent.set("status", "done");
    recent.set("finishedAt", now - 1000);
    EXPECT_FALSE(Queue::duplicateTask({task("alpha bravo charlie delta echo foxtrot", recent)},
                                      with("alpha bravo charlie delta echo golf hotel")));
    // Case and punctuation disappear when the text is cut into words, so these count as the same
    // words.
    EXPECT_TRUE(Queue::duplicateTask({task("alpha bravo charlie delta echo foxtrot", recent)},
                                     with("Alpha, bravo, charlie, delta, echo, foxtrot.")));
}

} // namespace
} // namespace pemblit
