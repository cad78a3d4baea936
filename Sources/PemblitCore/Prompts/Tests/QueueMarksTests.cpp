// Mark summaries and headings, short quotations, and which images a request sends.

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Prompts/Queue.h"

#include <gtest/gtest.h>

namespace pemblit {
namespace {

// Puts kind first and then copies the given fields in order, so a test can write just the members
// it cares about. A "kind" among the fields would replace the preset one.
Context mark(JSObject fields)
{
    JSObject object{{"kind", "mark"}};
    for (const auto& [key, value] : fields.entries())
        object.set(key, value);
    return Context(std::move(object));
}

// A summary is the mark's number, its reference index, a phrase for the shape and the quoted text.
// Unknown, null and missing shapes all fall back to "mark at".
TEST(QueueMarkSummary, DescribesEveryShape)
{
    // Text must arrive as a list to be quoted: the row with the plain string "Buy" expects "no
    // readable text", the same as an empty list.
    const JSArray buyNow{"Buy", "now"};
    // The rows fix several JavaScript habits. Shape names such as "toString" resolve to inherited
    // object members and print as those do. A list of "a", undefined, 1.5 and null prints
    // undefined as nothing, hence the two commas in a row. An arrow member that is truthy wins
    // over the shape, so a "strike" with an arrow reads as an arrow.
    const struct {
        JSObject fields;
        // The position is passed in separately from the mark's number, and the rows use different
        // values for the two so that a mix-up would show.
        int64_t reference;
        const char* expected;
    } cases[] = {
        {{{"number", 2}, {"shape", "strike"}, {"nearbyText", buyNow}},
         3,
         R"(Mark 2 (reference 3): strike-through through "Buy", "now".)"},
        {{{"number", 1}, {"shape", "cross"}, {"nearbyText", buyNow}},
         0,
         R"(Mark 1 (reference 0): cross-out X over "Buy", "now".)"},
        {{{"number", 1}, {"shape", "underline"}, {"nearbyText", JSArray{"a\"b\n"}}},
         0,
         R"(Mark 1 (reference 0): underline under "a\"b\n".)"},
        {{{"number", 1}, {"shape", "loop"}, {"nearbyText", JSArray{}}},
         0,
         "Mark 1 (reference 0): loop around no readable text."},
        {{{"number", 1}, {"shape", "arrow"}, {"nearbyText", "Buy"}},
         0,
         "Mark 1 (reference 0): arrow no readable text."},
        {{{"number", 1}, {"shape", "other"}, {"nearbyText", buyNow}},
         0,
         R"(Mark 1 (reference 0): mark at "Buy", "now".)"},
        {{{"number", 1}, {"shape", "zigzag"}}, 0, "Mark 1 (reference 0): mark at no readable text."},
        {{{"number", 1}, {"shape", nullptr}}, 0, "Mark 1 (reference 0): mark at no readable text."},
        {{{"number", 1}}, 0, "Mark 1 (reference 0): mark at no readable text."},
        {{{"number", 1}, {"shape", "toString"}},
         0,
         "Mark 1 (reference 0): function toString() { [native code] } no readable text."},
        {{{"number", 1}, {"shape", "__proto__"}},
         0,
         "Mark 1 (reference 0): [object Object] no readable text."},
        {{{"shape", "loop"}, {"nearbyText", JSArray{"a", JSValue(), 1.5, nullptr}}},
         4,
         R"(Mark undefined (reference 4): loop around "a", , 1.5, null.)"},
        {{{"number", "7"},
          {"shape", "strike"},
          {"arrow",
           JSObject{{"tail", JSObject{{"text", JSArray{"$5"}}}}, {"head", JSObject{{"text", JSArray{}}}}}}},
         1,
         R"(Mark 7 (reference 1): arrow from "$5" at its tail to no readable text at its head.)"},
        {{{"number", 1}, {"arrow", true}},
         0,
         "Mark 1 (reference 0): arrow from no readable text at its tail to no "
         "readable text at its head."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Queue::markSummary(mark(c.fields), c.reference).utf8(), c.expected);
}

// Covers filtering, ordering and reference numbers together. Only a kind of exactly "mark" counts,
// so the screen and the "Mark" entry give no line.
TEST(QueueMarkSummary, ListsMarksByNumberWithTheirPositions)
{
    // References are positions in this whole list, with the screen at 1 counted: the first mark
    // numbered 1 is reference 2. The two marks numbered 1 keep their list order.
    const std::vector<Context> contexts{
        mark({{"number", 2}, {"shape", "loop"}}),
        Context(JSObject{{"kind", "screen"}, {"number", 0}}),
        mark({{"number", 1}, {"shape", "loop"}}),
        mark({{"shape", "cross"}}), // no number: NaN compares as equal
        mark({{"number", 1}, {"shape", "strike"}}),
        Context(JSObject{{"kind", "Mark"}}),
    };
    std::vector<std::string> lines;
    for (const JSString& line : Queue::markSummaries(contexts))
        lines.push_back(line.utf8());
    // A comparator that calls the numberless mark equal to all others is not a consistent order,
    // so this result depends on which pairs the sort compares. A plain insertion scan from the end
    // would stop at the numberless mark and leave reference 4 last.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Mark 1 (reference 2): loop around no readable text.",
                         "Mark 1 (reference 4): strike-through through no readable text.",
                         "Mark 2 (reference 0): loop around no readable text.",
                         "Mark undefined (reference 3): cross-out X over no readable text.",
                     }));
}

// The limit counts the text inside the quotation marks, without the added dots. "Click here to
// open" is exactly 18 long and stays whole, while text of 19 loses its last word.
TEST(QueueQuote, CutsAtWordsWithinTheLimit)
{
    // In the second row the first 18 characters are "one, two, three, f"; the partial word goes,
    // then the comma, before the dots are added. A single word longer than the limit has no space
    // to cut at and is cut inside the word. Pieces are joined with spaces and runs of white space
    // shrink to one; null and undefined add nothing. Blank text and values that aren't lists give
    // an empty string without quotation marks.
    const struct {
        JSValue pieces;
        size_t limit;
        std::u16string expected;
    } cases[] = {
        {JSArray{"Click here to open the settings panel"}, 18, u"\"Click here to open...\""},
        {JSArray{"one, two, three, four, five"}, 18, u"\"one, two, three...\""},
        {JSArray{"Supercalifragilisticexpialidocious words"}, 18, u"\"Supercalifragilist...\""},
        {JSArray{"exactly eighteen!!"}, 18, u"\"exactly eighteen!!\""},
        {JSArray{"exactly nineteen!!!"}, 18, u"\"exactly...\""},
        {JSArray{"  a\t\n b  ", "c"}, 18, u"\"a b c\""},
        {JSArray{"wait\u2026 no more"}, 7, u"\"wait...\""},
        {JSArray{1, nullptr, JSValue(), true}, 18, u"\"1 true\""},
        {JSArray{" \u3000 "}, 18, u""},
        {JSArray{}, 18, u""},
        {JSValue("a string is no list"), 34, u""},
        {JSValue(), 34, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Queue::quote(c.pieces, c.limit), JSString(c.expected)) << c.pieces;
    // What is removed is the last run of white space and whatever follows it. In the second call
    // nothing follows, so only the blanks go, the no-break space among them; in the third there is
    // no white space and nothing is left.
    EXPECT_EQ(Queue::withoutTrailingWord("ab cd"), JSString("ab"));
    EXPECT_EQ(Queue::withoutTrailingWord("ab cd \u00A0"), JSString("ab cd"));
    EXPECT_EQ(Queue::withoutTrailingWord("abcd"), JSString(""));
}

// The heading is shorter than the summary and has its own wording: "cross-out" here, "cross-out X"
// there. It has no reference number, and the detail disappears if there is no text.
TEST(QueueMarkHeading, JoinsNumberShapeAndDetail)
{
    const JSObject tail{{"text", JSArray{"Price  tag"}}};
    // At 27 characters this is longer than an arrow end may be, so it comes out as its first 18,
    // "the very bottom of", plus dots. The strike-through row keeps 32 characters, which shows
    // that the limit for other shapes is larger.
    const JSObject head{{"text", JSArray{"the very bottom of the page"}}};
    // An end without text is dropped: with an empty tail the arrow sign leads straight to the
    // head, and with no text at either end the sign goes too.
    const JSObject empty{{"text", JSArray{}}};
    const struct {
        JSObject fields;
        std::u16string expected;
    } cases[] = {
        {{{"number", 3}, {"shape", "arrow"}, {"arrow", JSObject{{"tail", tail}, {"head", head}}}},
         u"Mark 3: arrow \"Price tag\" \u2192 \"the very bottom of...\""},
        {{{"number", 3}, {"shape", "arrow"}, {"arrow", JSObject{{"tail", empty}, {"head", head}}}},
         u"Mark 3: arrow \u2192 \"the very bottom of...\""},
        {{{"number", 3}, {"shape", "arrow"}, {"arrow", JSObject{{"tail", empty}}}}, u"Mark 3: arrow"},
        {{{"number", 4}, {"shape", "loop"}, {"nearbyText", JSArray{}}}, u"Mark 4: loop"},
        {{{"number", 4}, {"shape", "loop"}, {"nearbyText", "text"}}, u"Mark 4: loop"},
        {{{"number", 1},
          {"shape", "strike"},
          {"nearbyText", JSArray{"Free shipping on all orders over fifty"}}},
         u"Mark 1: strike-through \"Free shipping on all orders over...\""},
        {{{"number", 1}, {"shape", "cross"}}, u"Mark 1: cross-out"},
        {{{"number", 1}, {"shape", "underline"}}, u"Mark 1: underline"},
        {{{"number", 2}, {"shape", "squiggle"}}, u"Mark 2: mark"},
        {{{"number", 2}}, u"Mark 2: mark"},
        {{{"number", 2}, {"shape", "valueOf"}}, u"Mark 2: function valueOf() { [native code] }"},
        {{{"number", 2}, {"shape", "constructor"}}, u"Mark 2: function Object() { [native code] }"},
    };
    // The fields are streamed on failure because the rows have no names to tell them apart.
    for (const auto& c : cases)
        EXPECT_EQ(Queue::markHeading(mark(c.fields)), JSString(c.expected)) << JSValue(c.fields);
}

// Flattens each image to its role and label, so one comparison checks which images are sent, their
// order and their references.
std::vector<std::string> labels(const std::vector<Queue::RequestImage>& images)
{
    std::vector<std::string> out;
    for (const auto& image : images)
        out.push_back(std::string(textOf(image.role)) + " " + image.label.utf8());
    return out;
}

TEST(QueueRequestImages, SendsOneOrTwoScreenshotsThenEachMarksImages)
{
    // The time is a JSValue rather than a number so that a screen without a time can be made as
    // well.
    const auto screen = [](JSValue at, const char* path) {
        return Context(JSObject{{"kind", "screen"}, {"at", at}, {"imagePath", path}});
    };
    // A screen with empty image data and no path sends nothing. That leaves one screenshot, which
    // is labelled without "Start" or "End".
    EXPECT_EQ(labels(Queue::requestImages(
                  {screen(5, "a"), Context(JSObject{{"kind", "screen"}, {"imageData", ""}})})),
              (std::vector<std::string>{"screenshot Screenshot (reference 0)."}));
    // Start and end follow the time, but the reference stays the list position, so the earlier
    // screen is still reference 1.
    EXPECT_EQ(labels(Queue::requestImages({screen(9, "late"), screen(1, "early")})),
              (std::vector<std::string>{"start Start of request screenshot (reference 1).",
                                        "end End of request screenshot (reference 0)."}));
    // Of five screens only times 1 and 5 are sent; the three between them are left out.
    const std::vector<Context> five{screen(3, "c"), screen(1, "a"), screen(5, "e"), screen(2, "b"),
                                    screen(4, "d")};
    const auto images = Queue::requestImages(five);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].path, JSValue("a"));
    EXPECT_EQ(images[1].path, JSValue("e"));
    EXPECT_EQ(images[1].group, JSString("Screenshots"));
    // A missing time compares equal to everything, so it stays between its neighbours.
    EXPECT_EQ(Queue::requestImages({screen(2, "x"), screen(JSValue(), "u"), screen(1, "y")})[0].path,
              JSValue("x"));

    // Each mark here has a different set of images, some as inline data and some as paths. The one
    // numbered 3 has none and adds nothing to the result.
    const std::vector<Context> mixed{
        mark({{"number", 2}, {"shape", "loop"}, {"imageData", "I"}, {"plainPath", "p2"}}),
        screen(1, "s"),
        mark({{"number", 1}, {"framePath", "f1"}, {"imagePath", "c1"}, {"plainData", "P"}}),
        mark({{"number", 3}}),
    };
    const auto all = Queue::requestImages(mixed);
    // Screenshots lead although the screen is second in the list. Marks then follow by number,
    // each with full screen, close-up and close-up without ink in that order, skipping what it
    // lacks.
    EXPECT_EQ(labels(all), (std::vector<std::string>{
                               "screenshot Screenshot (reference 1).",
                               "fullScreen Mark 1 (reference 2): full screen.",
                               "closeUp Mark 1 (reference 2): close-up.",
                               "withoutInk Mark 1 (reference 2): close-up without ink.",
                               "closeUp Mark 2 (reference 0): close-up.",
                               "withoutInk Mark 2 (reference 0): close-up without ink.",
                           }));
    EXPECT_EQ(all[1].group, JSString("Mark 1: mark"));
    // An image held as data has an undefined path. The next check depends on that difference.
    EXPECT_EQ(all[4].data, JSValue("I"));
    EXPECT_EQ(all[4].path, JSValue());

    // The agent gets files only: images without a truthy path are dropped.
    std::vector<std::string> prompt;
    for (const PromptImage& image : Queue::promptImages(mixed))
        prompt.push_back(JSON::stringifyUTF8(image.value()));
    // Four of the six images remain: the close-up of mark 2 and the inkless one of mark 1 exist
    // only as data. The inline data isn't written to the JSON either.
    EXPECT_EQ(
        prompt,
        (std::vector<std::string>{
            R"({"group":"Screenshots","role":"screenshot","label":"Screenshot (reference 1).","path":"s"})",
            R"({"group":"Mark 1: mark","role":"fullScreen",)"
            R"("label":"Mark 1 (reference 2): full screen.","path":"f1"})",
            R"({"group":"Mark 1: mark","role":"closeUp",)"
            R"("label":"Mark 1 (reference 2): close-up.","path":"c1"})",
            R"({"group":"Mark 2: loop","role":"withoutInk",)"
            R"("label":"Mark 2 (reference 0): close-up without ink.","path":"p2"})",
        }));
    // Each falsy path counts as no file, even with inline data present.
    for (JSValue falsy : {JSValue(), JSValue(nullptr), JSValue(false), JSValue(0), JSValue("")})
        EXPECT_TRUE(Queue::promptImages(
                        {Context(JSObject{{"kind", "screen"}, {"imagePath", falsy}, {"imageData", "D"}})})
                        .empty());
}

// The first and last framed marks always send their whole-screen frame, and the others are picked
// at even steps between them.
TEST(QueueRequestImages, SpreadsWholeScreenFramesOverAtMostTenMarks)
{
    // With 11 frames the steps are 10/9 wide: positions 0, 1.1, 2.2, 3.3, 4.4, 5.6 and so on round
    // to 0, 1, 2, 3, 4, 6, so number 6 is skipped. With 20 the step is 19/9, and the sixth pick,
    // 10.6, becomes position 11, which is number 12.
    const struct {
        int framed;
        std::vector<int> expected;
    } cases[] = {
        {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {11, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}},
        {20, {1, 3, 5, 7, 9, 12, 14, 16, 18, 20}},
    };
    for (const auto& c : cases) {
        // Marks listed last to first, with one unframed mark among them that never counts.
        std::vector<Context> contexts{mark({{"number", 0}, {"imagePath", "close"}})};
        for (int n = c.framed; n >= 1; --n)
            contexts.push_back(mark({{"number", n}, {"frameData", "F"}}));
        std::vector<int> numbers;
        // The image carries no number member, so it is read from the label: in "Mark 12 (reference
        // 3)" the slice runs from character 5 to the next space and gives "12".
        for (const auto& image : Queue::requestImages(contexts))
            if (image.role == ImageRole::fullScreen)
                numbers.push_back(static_cast<int>(
                    JSValue::stringToNumber(image.label.slice(5, image.label.indexOf(" ", 5)))));
        EXPECT_EQ(numbers, c.expected) << c.framed << " framed marks";
    }
}

} // namespace
} // namespace pemblit
