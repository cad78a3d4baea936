/*
 * Checks what happens once git has listed candidate files: Locator::finish picks a list, reads the
 * files, scores them by the phrases they hold and cuts excerpts around the hits, then follows
 * links and looks for stylesheets. Files are real, in a TempProject, but git's answers are faked
 * with listed, so a test controls exactly which candidates are seen. Tests that expect no
 * stylesheet search pass noSpawn, which records a failure if it is called. The first two tests
 * call the excerpt cutter directly.
 */
#include "LocatorTestSupport.h"
#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Locator/Locator.h"

#include <gtest/gtest.h>

namespace pemblit {
namespace {

using testing::TempProject;
using Strings = std::vector<std::string>;

// Stands in for a git search by supplying the paths it would have found. The list is captured by
// value because the search object outlives this call.
std::shared_ptr<GitSearch> listed(std::vector<std::string> paths)
{
    return std::make_shared<GitSearch>([paths] {
        std::vector<JSString> out;
        for (const std::string& path : paths)
            out.emplace_back(path);
        return out;
    });
}

// Records the failure without ending the test, and still returns an empty search so that the
// caller has a valid object to work with.
Locator::Spawn noSpawn()
{
    return [](const std::vector<JSString>&) -> std::shared_ptr<GitSearch> {
        ADD_FAILURE() << "no stylesheet search expected";
        return listed({});
    };
}

Strings pathsOf(const Locator::Excerpts& excerpts)
{
    Strings out;
    for (const SourceExcerpt& excerpt : excerpts)
        out.push_back(excerpt.path.utf8());
    return out;
}

std::vector<JSString> words(std::initializer_list<const char*> items)
{
    std::vector<JSString> out;
    for (const char* item : items)
        out.emplace_back(item);
    return out;
}

// Puts no line feed after the last line, since the locator counts the empty rest after one as a
// further line. The default position -1 equals no index, so the text then has no hit line.
std::string numberedLines(int count, const std::string& hit = "", int at = -1)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += "\n";
        text += i == at ? hit : "line " + std::to_string(i);
    }
    return text;
}

TEST(LocatorRanking, WindowsMergeWhenTheyTouchAndCountLines)
{
    const JSString hundred(numberedLines(100));
    auto windows = [](const std::vector<Locator::Part>& parts) {
        std::vector<std::array<int64_t, 3>> out;
        for (const Locator::Part& part : parts)
            out.push_back({part.from, part.to, part.of});
        return out;
    };
    using W = std::vector<std::array<int64_t, 3>>;
    // A window reaches 15 lines to either side of a zero-based hit, while the result counts from
    // 1. Hit 10 gives 1 to 26, cut off at the start of the file, and hit 41 gives 27 to 57. They
    // touch, so they merge into 1 to 57. The order of hits and the repeated 10 do not matter.
    EXPECT_EQ(windows(Locator::excerpts(hundred, {41, 10, 10}, 100000)), (W{{1, 57, 100}}));
    EXPECT_EQ(windows(Locator::excerpts(hundred, {10, 42}, 100000)), (W{{1, 26, 100}, {28, 58, 100}}));
    EXPECT_EQ(windows(Locator::excerpts(JSString("a\nb\nc\nd\ne"), {0}, 100)), (W{{1, 5, 5}}));
    // The line feed at the end opens an empty third line, and both the window and the total
    // include it.
    EXPECT_EQ(windows(Locator::excerpts(JSString("a\nb\n"), {1}, 100)), (W{{1, 3, 3}}));
    // Splitting is at line feeds, and the carriage return stays in the excerpt so that the text
    // matches the file.
    const auto parts = Locator::excerpts(JSString("a\r\nb"), {0}, 100);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].text.utf8(), "a\r\nb");
}

TEST(LocatorRanking, AWindowOverTheBudgetEndsThatFile)
{
    // Windows of 31 lines around 0 and 60: the first costs more than the budget, so the
    // second, smaller one is not tried either.
    std::string text;
    // The first 31 lines have 51 units each with their line feed, the others 2. The window around
    // hit 15 therefore costs about 1581 units and the one around hit 80 about 62.
    for (int i = 0; i < 100; ++i)
        text += (i < 31 ? std::string(50, 'x') : std::string("y")) + "\n";
    // With a budget of 1000 the window at 15 does not fit, and the cheap one at 80 is given up
    // with it. A budget of 3000 holds both, whichever hit is passed first.
    EXPECT_TRUE(Locator::excerpts(JSString(text), {15, 80}, 1000).empty());
    EXPECT_EQ(Locator::excerpts(JSString(text), {80, 15}, 3000).size(), 2u);
}

TEST(LocatorRanking, CandidateListFollowsThe300Rule)
{
    // Both files hold the phrase, so the path in the result shows which candidate list was used.
    TempProject project;
    project.write("all.txt", "Checkout now please");
    project.write("narrow.txt", "Checkout now please");
    // Fills the list up to count with paths that do not exist and puts the real file last, so
    // finding it means the list was walked to its end. Missing files are passed over without an
    // error.
    auto padded = [](size_t count, const std::string& real) {
        std::vector<std::string> paths;
        for (size_t i = 1; i < count; ++i)
            paths.push_back("missing/" + std::to_string(i) + ".txt");
        paths.push_back(real);
        return paths;
    };
    const auto phrase = words({"Checkout now please"});
    // Up to 300 candidates the full list is used, from 301 on the narrowed one, and if that also
    // exceeds 300 neither is. An empty full list gives nothing, even though the narrowed list has
    // an entry.
    const struct {
        size_t all;
        size_t narrowed;
        Strings expected;
    } cases[] = {
        {300, 1, {"all.txt"}},
        {301, 1, {"narrow.txt"}},
        {301, 300, {"narrow.txt"}},
        {301, 301, {}},
        {0, 1, {}},
    };
    for (const auto& c : cases) {
        // The empty list is made separately because padded adds the real file even for a count of
        // zero.
        auto all = c.all ? listed(padded(c.all, "all.txt")) : listed({});
        auto narrowed = listed(padded(c.narrowed, "narrow.txt"));
        EXPECT_EQ(pathsOf(Locator::finish(project.root(), phrase, all, narrowed, noSpawn())), c.expected)
            << c.all << " " << c.narrowed;
    }
    // Without a narrowed search, too many candidates means nothing is read.
    EXPECT_TRUE(
        Locator::finish(project.root(), phrase, listed(padded(301, "all.txt")), nullptr, noSpawn()).empty());
}

TEST(LocatorRanking, ScoresByRankAndHolderCount)
{
    TempProject project;
    // With both phrases a.txt scores 1 + 0.125 = 1.125. A third of that is 0.375, and B.txt with
    // its 0.125 falls below it.
    project.write("a.txt", "first phrase here\nsecond phrase");
    project.write("B.txt", "second phrase");
    project.write("c.txt", "Shipped yesterday to 3 parcels");
    // Six holders are one more than the number that still earns credit; the next test covers five.
    for (int i = 0; i < 6; ++i)
        project.write("many/" + std::to_string(i) + ".txt", "common words");
    // The same candidates go to each call below, as if git had listed too much. What a file earns
    // depends on the phrases found when it is read, not on being listed.
    const auto all = listed({"B.txt", "a.txt", "c.txt", "many/0.txt", "many/1.txt", "many/2.txt",
                             "many/3.txt", "many/4.txt", "many/5.txt"});
    // Phrase 1 only in a (1), phrase 2 in a and B (0.125 each): B is under a third of a's score.
    EXPECT_EQ(pathsOf(Locator::finish(project.root(), words({"First phrase", "second PHRASE"}), all, nullptr,
                                      noSpawn())),
              (Strings{"a.txt"}));
    // Both hold the only phrase: equal scores order by collation, "a" before "B".
    EXPECT_EQ(pathsOf(Locator::finish(project.root(), words({"second phrase"}), all, nullptr, noSpawn())),
              (Strings{"a.txt", "B.txt"}));
    // Held by six files: no credit at all.
    EXPECT_TRUE(Locator::finish(project.root(), words({"common words"}), all, nullptr, noSpawn()).empty());
    // Not held whole: every fragment must occur in one file.
    const auto shipped =
        Locator::finish(project.root(), words({"Shipped 7 parcels"}), all, nullptr, noSpawn());
    // The number splits the phrase into "Shipped" and "parcels". Both occur in c.txt, though other
    // words stand between them, and that is enough.
    ASSERT_EQ(pathsOf(shipped), (Strings{"c.txt"}));
    EXPECT_EQ(shipped[0].from, 1);
    // "Shipped" is present but "boxes ahead" is not, so one fragment alone earns nothing.
    EXPECT_TRUE(
        Locator::finish(project.root(), words({"Shipped 7 boxes ahead"}), all, nullptr, noSpawn()).empty());
}

TEST(LocatorRanking, FiveHoldersShareAndOnlyThreeAreExcerpted)
{
    TempProject project;
    std::vector<std::string> paths;
    // Five holders still earn credit, and equal scores fall back to the order of the names. The
    // limit of three excerpted files then cuts off f3 and f4.
    for (int i = 0; i < 5; ++i) {
        paths.push_back("f" + std::to_string(i) + ".txt");
        project.write(paths.back(), "shared phrase");
    }
    EXPECT_EQ(
        pathsOf(Locator::finish(project.root(), words({"shared phrase"}), listed(paths), nullptr, noSpawn())),
        (Strings{"f0.txt", "f1.txt", "f2.txt"}));
}

TEST(LocatorRanking, AllExcerptsShareOneBudget)
{
    TempProject project;
    // Around the hit, a.txt's and b.txt's windows are some 7000 units each; c.txt's is tiny.
    const std::string wide(230, 'w');
    // The hit at index 15 of 31 lines makes the window cover every line: 30 lines of 231 units and
    // one of 14, about 6944 in all.
    std::string big;
    for (int i = 0; i < 31; ++i)
        big += (i == 15 ? std::string("budget phrase") : wide) + "\n";
    project.write("a.txt", big);
    project.write("b.txt", big);
    project.write("c.txt", "budget phrase");
    const auto excerpts = Locator::finish(project.root(), words({"budget phrase"}),
                                          listed({"a.txt", "b.txt", "c.txt"}), nullptr, noSpawn());
    // Two wide windows would need about 13888 units, over the 12000 allowed, so b.txt gets none.
    // Unlike windows within one file, a file that does not fit does not stop the next: c.txt needs
    // only 13 units.
    EXPECT_EQ(pathsOf(excerpts), (Strings{"a.txt", "c.txt"}));
    size_t total = 0;
    for (const SourceExcerpt& excerpt : excerpts)
        total += excerpt.text.length();
    EXPECT_LE(total, 12000u);
}

TEST(LocatorRanking, FollowsLinksAndTheStylesheetsOfSelectors)
{
    TempProject project;
    // The hit is on the last line, within the same window as the imports and the class attribute.
    // The class gives the selector .card, and the three imports give the links.
    project.write("src/App.tsx",
                  "import Button from './Button';\nimport './theme.scss';\nimport x from './util.js';\n"
                  "export const App = () => <div className=\"card\">Order summary</div>;\n");
    // Found through the extensionless import, but it does not name .card and so gives no excerpt.
    project.write("src/Button.css", ".button { color: red }\n");
    project.write("src/Button.tsx", "export const Button = 1;\n");
    project.write("src/theme.scss", ".card { margin: 0 }\n");
    project.write("src/util.js", "export default 1;\n");
    project.write("styles/one.css", ".card { a: b }\n");
    // Two lines name .card here against one in one.css, which puts this file first although git
    // lists it second.
    project.write("styles/two.css", ".card { a: b }\n.card:hover { c: d }\n");
    // Must not count as a hit, because in .cardboard the name goes on after ".card".
    project.write("styles/none.css", ".cardboard { }\n");

    std::vector<std::vector<JSString>> searches;
    // Returns the stylesheets in name order, so the order expected below can come only from their
    // rating.
    Locator::Spawn spawn = [&](const std::vector<JSString>& args) {
        searches.push_back(args);
        return listed({"styles/none.css", "styles/one.css", "styles/two.css"});
    };
    const auto excerpts =
        Locator::finish(project.root(), words({"Order summary"}), listed({"src/App.tsx"}), nullptr, spawn);
    // Linked stylesheets first (the extensionless import found Button.css, first by byte order),
    // then the best-rated found stylesheets, then the other linked files; at most four.
    EXPECT_EQ(pathsOf(excerpts),
              (Strings{"src/App.tsx", "src/theme.scss", "styles/two.css", "styles/one.css"}));
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(testing::searchedTexts(searches[0]), (Strings{".card"}));
    const Strings args = testing::utf8(searches[0]);
    // Index 0 to 7 holds "grep" and its options, 8 and 9 the "-e" with its text, and 10 the "--".
    // The five stylesheet patterns therefore start at 11.
    const Strings pathspecs(args.begin() + 11, args.begin() + 16);
    EXPECT_EQ(pathspecs, (Strings{"*.css", "*.scss", "*.sass", "*.less", "*.styl"}));
}

TEST(LocatorRanking, NoSelectorsNoStylesheetSearch)
{
    TempProject project;
    // Has neither a class nor an id, so there is no selector to search for and noSpawn must stay
    // uncalled.
    project.write("a.html", "<p>Plain words only</p>\n<link href=\"./site.css\">");
    project.write("site.css", "p { x: y }\n");
    const auto excerpts =
        Locator::finish(project.root(), words({"Plain words only"}), listed({"a.html"}), nullptr, noSpawn());
    // The linked stylesheet is followed but has no hit line, so it gives no excerpt.
    EXPECT_EQ(pathsOf(excerpts), (Strings{"a.html"}));
}

TEST(LocatorRanking, PrivateFilesAndLinksOutOfTheProjectAreNeverRead)
{
    TempProject outside;
    outside.write("secret.txt", "Pay invoice now");
    outside.write("util.js", "Pay invoice now");
    TempProject project;
    // Every one of these files holds the wanted phrase and is offered as a candidate, so only the
    // path rules can keep it out of the result.
    for (const char* name : {".env", ".env.local", "keys/server.pem", "keys/id.key", "credentials.json",
                             "node_modules/x/index.js", "config/.ENV.production"})
        project.write(name, "Pay invoice now");
    // One link leads to a file outside the project and the other to a whole folder. Their own
    // paths look harmless, so a check of the written path would let them through.
    project.link("linked.txt", outside.path() / "secret.txt");
    project.link("lib", outside.path());
    // Matches the second phrase, so a result is expected, and its import resolves to lib/util
    // behind the folder link. Following references must obey the same limits as reading
    // candidates.
    project.write("src/App.js", "import u from '../lib/util';\n");
    const auto excerpts =
        Locator::finish(project.root(), words({"Pay invoice now", "import u from"}),
                        listed({".env", ".env.local", "keys/server.pem", "keys/id.key", "credentials.json",
                                "node_modules/x/index.js", "config/.ENV.production", "linked.txt",
                                "lib/secret.txt", "../outside.txt", "src/App.js"}),
                        nullptr, noSpawn());
    EXPECT_EQ(pathsOf(excerpts), (Strings{"src/App.js"}));
    // The refusal sits in readSource itself, not just in the choice of candidates. The readable
    // App.js below shows that it does not refuse everything.
    EXPECT_FALSE(Locator::readSource(project.root(), JSString("lib/util.js")));
    EXPECT_FALSE(Locator::readSource(project.root(), JSString("..hidden")));
    EXPECT_TRUE(Locator::readSource(project.root(), JSString("src/App.js")));
}

TEST(LocatorRanking, APrivateFolderReachedThroughALinkInsideTheProjectIsNotRead)
{
    TempProject project;
    // The link's name gives nothing away and its target lies inside the project. Only checking the
    // resolved path against the private folder names reveals .ssh.
    project.write(".ssh/config", "Host pay invoice now");
    project.link("sshlink", project.path() / ".ssh");
    EXPECT_FALSE(Locator::readSource(project.root(), JSString("sshlink/config")));
    const auto excerpts = Locator::finish(project.root(), words({"pay invoice now"}), listed({"sshlink/config"}),
                                          nullptr, noSpawn());
    EXPECT_TRUE(pathsOf(excerpts).empty());
}

} // namespace
} // namespace pemblit
