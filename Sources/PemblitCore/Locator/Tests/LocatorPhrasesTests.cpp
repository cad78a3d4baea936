/*
 * Follows the path from contexts to git processes: contexts become phrases, phrases become search
 * texts, and these become the argument lists that Locator::start hands to a Spawn callback. Most
 * tests check one of these steps alone. The tests of start use a fake Spawn that records or counts
 * calls, except the last, which passes the arguments to the real GitSearch::start to see them
 * refused.
 */
#include "LocatorTestSupport.h"
#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Locator/Locator.h"

#include <gtest/gtest.h>

namespace pemblit {
namespace {

using testing::mark;
using testing::screen;
using testing::texts;
using testing::utf8;
using Strings = std::vector<std::string>;

std::vector<JSString> phrases(std::initializer_list<const char*> items)
{
    std::vector<JSString> out;
    for (const char* item : items)
        out.emplace_back(item);
    return out;
}

TEST(LocatorPhrases, MarksByNumberThenLinesThenInterleavedScreens)
{
    // Numbers compare by value even when one is a string, so mark 2 comes before mark "10". Texts
    // of the marks come first, then their lines. The screens follow in turns, the later one
    // leading: bravo zero, alpha zero, bravo one, and so on until the longer list runs out. White
    // space is collapsed and trimmed on the way.
    const std::vector<Context> contexts{
        screen(texts({"alpha zero", "alpha one"})),
        mark(JSValue(JSString("10")), texts({"mark ten text"}), texts({"line of ten"})),
        screen(texts({"bravo zero", "bravo one", "bravo two"})),
        mark(JSValue(2.0), texts({"  mark\u00A0\n two  "}), texts({"line of two"})),
    };
    EXPECT_EQ(utf8(Locator::nearbyPhrases(contexts)),
              (Strings{"mark two", "mark ten text", "line of two", "line of ten", "bravo zero", "alpha zero",
                       "bravo one", "alpha one", "bravo two"}));
}

TEST(LocatorPhrases, KeepsTextsWithMoreThanThreeLettersOnceAndAtMost24)
{
    // A nearbyText that is not an array is passed over without losing lineText. Length counts
    // letters and digits: "a-b-c" has five units but three letters and is dropped, "ab12" has four
    // and stays, once.
    std::vector<Context> contexts{
        mark(JSValue(1.0), JSValue(JSString("not an array")), texts({"abc", "a-b-c", "ab12", "ab12"}))};
    EXPECT_EQ(utf8(Locator::nearbyPhrases(contexts)), (Strings{"ab12"}));

    // The first 24 of 30 phrases are kept, which makes number 23 the last.
    std::vector<JSValue> many;
    for (int i = 0; i < 30; ++i)
        many.emplace_back(JSString("phrase number " + std::to_string(i)));
    contexts = {screen(JSValue(many))};
    const auto kept = Locator::nearbyPhrases(contexts);
    ASSERT_EQ(kept.size(), 24u);
    EXPECT_EQ(kept.back().utf8(), "phrase number 23");
    // Contexts of other kinds give nothing.
    Context other = screen(texts({"plenty of letters"}));
    // The kind is compared exactly, so a capital letter is enough to make the context count as
    // another kind.
    other.set("kind", JSString("Screen"));
    EXPECT_TRUE(Locator::nearbyPhrases({other}).empty());
}

TEST(LocatorPhrases, SearchTextsDropNumbersAndSplitLongPhrases)
{
    // Text on the page may show another number than the source, so "items in basket" is searched
    // without the "42". "Order 7" leaves no usable piece and is searched whole.
    EXPECT_EQ(utf8(Locator::searchTexts(phrases({"Total 42 items in basket", "Welcome back", "Order 7"}))),
              (Strings{"items in basket", "Welcome back", "Order 7"}));
    // Eleven words are cut in two at half the count rounded down, giving five and six words.
    EXPECT_EQ(
        utf8(Locator::searchTexts(phrases({"one two three four five six seven eight nine ten eleven"}))),
        (Strings{"one two three four five", "six seven eight nine ten eleven"}));
    // The phrases differ by a letter because a token holding a digit would be treated as a number.
    // Twelve texts is the limit for one search.
    std::vector<JSString> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.emplace_back("phrase" + std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(Locator::searchTexts(thirteen).size(), 12u);
    EXPECT_EQ(utf8(Locator::searchTexts(phrases({"Saved item", "Saved item"}))), (Strings{"Saved item"}));
}

TEST(LocatorPhrases, SearchArgumentsInGitOrder)
{
    // Order matters to git: each text follows its own -e, so one that starts with a hyphen is not
    // read as an option, and "--" separates the texts from the paths. -F takes texts literally, -l
    // lists file names and -z ends each with a NUL, so unusual names stay intact.
    EXPECT_EQ(utf8(Locator::searchArguments(phrases({"Save", "Open file"}), phrases({"."}))),
              (Strings{"grep",
                       "--no-index",
                       "--exclude-standard",
                       "-I",
                       "-i",
                       "-F",
                       "-l",
                       "-z",
                       "-e",
                       "Save",
                       "-e",
                       "Open file",
                       "--",
                       ".",
                       ":(exclude,glob)**/.git/**",
                       ":(exclude,glob)**/node_modules/**",
                       ":(exclude,glob)**/.next/**",
                       ":(exclude,glob)**/.build/**",
                       ":(exclude,glob)**/dist/**",
                       ":(exclude,glob)**/build/**",
                       ":(exclude,glob)**/vendor/**",
                       ":(exclude,glob)**/coverage/**"}));
}

TEST(LocatorPhrases, StartsANarrowedSearchOnlyForSomeSpacedTexts)
{
    // The narrowed search keeps just the texts with a space. It is started when that leaves some
    // but not all of them: with two spaced texts it would repeat the first search, and with none
    // it would have nothing to look for.
    const struct {
        std::initializer_list<const char*> nearby;
        std::vector<Strings> searches;
    } cases[] = {
        {{"Save", "Save changes"}, {{"Save", "Save changes"}, {"Save changes"}}},
        {{"Save changes", "Open file"}, {{"Save changes", "Open file"}}},
        {{"Save", "Open"}, {{"Save", "Open"}}},
    };
    for (const auto& c : cases) {
        std::vector<Strings> seen;
        // Called from within start, so both searches are already recorded when start returns and
        // before anyone asks for results.
        Locator::Spawn spawn = [&](const std::vector<JSString>& args) {
            seen.push_back(testing::searchedTexts(args));
            return std::make_shared<GitSearch>([] { return std::vector<JSString>(); });
        };
        auto started = Locator::start(JSString("/nowhere"), {screen(texts(c.nearby))}, spawn);
        ASSERT_TRUE(started);
        EXPECT_EQ(seen, c.searches);
        EXPECT_EQ(started->narrowedSearch != nullptr, c.searches.size() == 2);
    }
}

TEST(LocatorPhrases, NothingToLookUpStartsNothing)
{
    // "abc" has three letters and "x y" two, so no phrase is left. No process may be spawned for
    // an empty list of texts.
    int spawned = 0;
    Locator::Spawn spawn = [&](const std::vector<JSString>&) {
        ++spawned;
        return std::make_shared<GitSearch>([] { return std::vector<JSString>(); });
    };
    EXPECT_FALSE(Locator::start(JSString("/x"), {}, spawn));
    EXPECT_FALSE(Locator::start(JSString("/x"), {mark(JSValue(1.0), texts({"abc", "x y"}))}, spawn));
    EXPECT_EQ(spawned, 0);
}

TEST(LocatorPhrases, ANulInATextIsRefusedWithNodesMessage)
{
    // The explicit length of 8 keeps the NUL and what follows it. Without it the view would end
    // after "Save" and nothing would be refused.
    const JSString bad(std::u16string_view(u"Save\0now", 8));
    Locator::Spawn spawn = [](const std::vector<JSString>& args) {
        // The real start is used here because the refusal comes from its check of the arguments.
        return GitSearch::start(JSString("/tmp"), args, std::nullopt, JSString("/usr/bin/git"), nullptr);
    };
    try {
        Locator::start(JSString("/tmp"), {screen(JSValue(std::vector<JSValue>{JSValue(bad)}))}, spawn);
        FAIL() << "expected a refusal";
    } catch (const JSError& error) {
        // The index follows from the argument order: "grep" is 0, seven options take 1 to 7, "-e"
        // is 8 and the first text is 9. Only the beginning of the message is compared.
        EXPECT_EQ(
            error.message.utf8().rfind("The argument 'args[9]' must be a string without null bytes.", 0), 0u)
            << error.message.utf8();
    }
}

} // namespace
} // namespace pemblit
