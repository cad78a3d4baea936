/*
 * Checks the text-level functions of Locator on literal strings, with no files and no git process.
 * The cases climb from splitting and case folding to phrase matching, then to selectors,
 * references and path rules that later steps build on. Most tests are tables walked by one loop,
 * so a new rule usually means a new row. Positions count UTF-16 units and line numbers start at
 * zero.
 */
#include "LocatorTestSupport.h"
#include "PemblitCore/Locator/Locator.h"

#include <gtest/gtest.h>

namespace pemblit {
namespace {

using testing::utf8;
using Strings = std::vector<std::string>;

JSString u(std::u16string_view units)
{
    return JSString(units);
}

// Texts and the strings a function of the locator must make of each.
struct TextCase {
    const char* text;
    Strings expected;
};

// Takes a plain function pointer from one text to a list of strings. The input is printed on
// failure because the cases share one expectation and its line alone would not tell them apart.
void expectEach(std::vector<JSString> (*f)(const JSString&), std::initializer_list<TextCase> cases)
{
    for (const TextCase& c : cases)
        EXPECT_EQ(utf8(f(JSString(c.text))), c.expected) << c.text;
}

TEST(LocatorPatterns, CollapsesAndSplitsAtWhiteSpace)
{
    // Tab, no-break space and line feed form one run and become one space. The space at the end
    // stays, so collapsing does not trim.
    EXPECT_EQ(Locator::collapsed(u(u"a\t\u00A0\nb  c ")).utf8(), "a b c ");
    // A run of white space is one separator, and white space at either end leaves an empty string
    // there. Empty text gives a list of one empty string, not an empty list.
    EXPECT_EQ(utf8(Locator::splitSpaces(JSString("  two words "))), (Strings{"", "two", "words", ""}));
    EXPECT_EQ(utf8(Locator::splitSpaces(JSString(""))), (Strings{""}));
}

TEST(LocatorPatterns, SplitsAroundTokensWithDigits)
{
    // The whole token around a digit goes, so 2024-03-01 leaves no stray hyphens, while the spaces
    // beside it stay in the pieces. A token at the very start leaves an empty first piece.
    expectEach(Locator::splitAroundNumbers,
               {
                   {"Order 12 placed on 2024-03-01 by Ann", {"Order ", " placed on ", " by Ann"}},
                   {"123 abc", {"", " abc"}},
                   {"no digits here", {"no digits here"}},
                   {"", {""}},
               });
    // Pieces are trimmed and short ones dropped: "Order" does not survive on its own, but
    // "Shipped" does. An empty result means the phrase has no part worth looking for separately.
    EXPECT_TRUE(Locator::fragments(JSString("Order 7")).empty());
    EXPECT_EQ(utf8(Locator::fragments(JSString("Shipped 3 parcels yesterday"))),
              (Strings{"Shipped", "parcels yesterday"}));
    EXPECT_EQ(utf8(Locator::fragments(JSString(" Welcome back "))), (Strings{"Welcome back"}));
}

TEST(LocatorPatterns, IgnoresCaseAsRegexWithoutUnicodeFlag)
{
    // Folding compares unit by unit. Both small sigmas match the capital one, but the Kelvin sign
    // does not match K, dotless i does not match I, and sharp s never grows into two letters. An
    // empty prefix matches anywhere within the text.
    const struct {
        std::u16string_view text;
        std::u16string_view prefix;
        bool equal;
    } cases[] = {
        {u"Apple", u"aPPLE", true},   {u"\u00C4rger", u"\u00E4rger", true},
        {u"\u03A3", u"\u03C3", true}, {u"\u03A3", u"\u03C2", true},
        {u"\u0416", u"\u0436", true}, {u"K", u"\u212A", false},
        {u"I", u"\u0131", false},     {u"SS", u"\u00DF", false},
        {u"abc", u"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Locator::startsIgnoringCase(u(c.text), 0, u(c.prefix)), c.equal);
    // A position outside the text or a prefix running past its end is a plain mismatch. In "abc",
    // "cd" at 2 would need a fourth unit, while the empty prefix still fits at 3, the very end.
    EXPECT_FALSE(Locator::startsIgnoringCase(JSString("abc"), -1, JSString("a")));
    EXPECT_FALSE(Locator::startsIgnoringCase(JSString("abc"), 2, JSString("cd")));
    EXPECT_TRUE(Locator::startsIgnoringCase(JSString("abc"), 3, JSString("")));
}

TEST(LocatorPatterns, MatchesWordsAcrossWhiteSpaceRuns)
{
    const std::vector<JSString> words{JSString("save"), JSString("changes")};
    // The result is the offset just past the last word. From offset 2, "Save" takes 2 to 5, the
    // white space 6 to 8 and "changes" 9 to 15, which gives 16. The second text fails because the
    // gap between two words needs at least one unit.
    EXPECT_EQ(Locator::matchWords(JSString("x Save \t changes!"), words, 0, 2), std::optional<size_t>(16));
    EXPECT_EQ(Locator::matchWords(JSString("Savechanges"), words, 0, 0), std::nullopt);
    // A doubled space in the phrase asks for at least two white-space units.
    const std::vector<JSString> doubled{JSString("a"), JSString(""), JSString("b")};
    EXPECT_EQ(Locator::matchWords(JSString("a b"), doubled, 0, 0), std::nullopt);
    // The empty word stands between two gaps that each need a unit. The first gap may not keep
    // both spaces, or the second would have none left.
    EXPECT_EQ(Locator::matchWords(JSString("a  b"), doubled, 0, 0), std::optional<size_t>(4));
}

TEST(LocatorPatterns, PhraseLinesCountLineFeedsToEachMatch)
{
    const JSString text("intro\nSave  changes here\nsave changes\nnothing");
    EXPECT_EQ(Locator::phraseLines(text, {JSString("Save changes")}), (std::vector<int64_t>{1, 2}));
    // Words split by a line feed still match, at the line of the first word.
    EXPECT_EQ(Locator::phraseLines(JSString("a\nsave\nchanges"), {JSString("save changes")}),
              (std::vector<int64_t>{1}));
    // Phrases are appended one after the other, repeats kept.
    EXPECT_EQ(Locator::phraseLines(JSString("x\ny\nx"), {JSString("x"), JSString("y"), JSString("x")}),
              (std::vector<int64_t>{0, 2, 1, 0, 2}));
}

TEST(LocatorPatterns, NamingNeedsNoNameCharacterAfterTheName)
{
    const Locator::Naming naming{{JSString(".btn")}};
    // Only the character after the name decides: a space or colon ends it, a hyphen or underscore
    // carries it on. What stands before does not matter, as in "x.btn". In ".btn-a, .btn {" the
    // first occurrence fails and the test must go on to the second.
    const struct {
        const char* line;
        bool hit;
    } cases[] = {{".btn {", true},  {".btn:hover", true}, {".btn-primary {", false},
                 {".btn_x", false}, {"x.btn", true},      {".btn-a, .btn {", true}};
    for (const auto& c : cases)
        EXPECT_EQ(naming.test(JSString(c.line)), c.hit) << c.line;
    // With no names nothing matches, whereas an empty name matches even an empty line, because no
    // name character follows it.
    EXPECT_FALSE(Locator::Naming{}.test(JSString("anything")));
    EXPECT_TRUE(Locator::Naming{{JSString("")}}.test(JSString("")));
}

TEST(LocatorPatterns, SelectorsComeFromIdAndClassAttributes)
{
    // Selectors come in text order without repeats, classes with a dot and ids with a hash. An
    // unquoted expression such as styles.card gives nothing, and neither do the parts {{b}} and
    // c:d. Attribute names are case-sensitive and may follow a hyphen, as in data-class, but not a
    // letter, as in myclass. A value with no closing quote still counts.
    expectEach(Locator::selectors,
               {
                   {"<div className={\"card  card--wide\"} id='main'>", {".card", ".card--wide", "#main"}},
                   {"<div className={styles.card}>", {}},
                   {"<div ID=\"x\">", {}},
                   {"<i data-class=\"x\">", {".x"}},
                   {"<p class=\"a {{b}} a c:d\">", {".a"}},
                   {"<p class = `open", {".open"}},
                   {"<p myclass=\"z\">", {}},
               });

    // The 70 class names are all different, so the drop to 60 comes from the cap and not from the
    // removal of repeats.
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += "<b class=\"c" + std::to_string(i) + "\">";
    EXPECT_EQ(Locator::selectors(JSString(many)).size(), 60u);
}

TEST(LocatorPatterns, ReferencesResolveAgainstTheFileOrTheRoot)
{
    // From src/App.tsx, "./Button" becomes src/Button and "../lib/a.js" climbs to lib/a.js,
    // although its quotes do not match. "/img/logo.png?v=2" starts at the root and loses its
    // query. The bare name 'react' and the full web address give no reference. The flag is true
    // for the paths relative to the file and false for the one from the root.
    const JSString text("import Button from \"./Button\";\n.logo { background: url(/img/logo.png?v=2) }\n"
                        "import x from 'react'; fetch(\"https://x.example/a.js\"); a(\"../lib/a.js')");
    const std::vector<Locator::Reference> refs = Locator::references(JSString("src/App.tsx"), text);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0], (Locator::Reference{JSString("src/Button"), true}));
    EXPECT_EQ(refs[1], (Locator::Reference{JSString("img/logo.png"), false}));
    EXPECT_EQ(refs[2], (Locator::Reference{JSString("lib/a.js"), true}));
    // A target seen twice keeps its first place and takes the later flag.
    const auto twice = Locator::references(JSString("a.js"), JSString("'./b.js' '/b.js'"));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0], (Locator::Reference{JSString("b.js"), false}));
    EXPECT_EQ(Locator::withoutQueryOrFragment(JSString("a.css#x?y")).utf8(), "a.css");
    // The part from the question mark on is not cut off when a line feed follows within it, so
    // this text comes back whole.
    EXPECT_EQ(Locator::withoutQueryOrFragment(JSString("a?b\nc")).utf8(), "a?b\nc");
    EXPECT_EQ(Locator::withoutLeadingSlashes(JSString("//a/b")).utf8(), "a/b");
}

TEST(LocatorPatterns, PrivateAndBuildPathsAreSkipped)
{
    // Rules apply to whole path segments without regard to case: "dist" is skipped, "distance.ts"
    // is not. A name may go on after ".env" only with a dot, so ".env.local" is skipped and
    // ".envrc" is not. Private key names are skipped, but the .pub half of a pair is allowed.
    const struct {
        const char* path;
        bool skipped;
    } cases[] = {
        {"packages/app/Node_Modules/x.js", true},
        {"dist/main.css", true},
        {"config/.env.production", true},
        {"src/distance.ts", false},
        {".ENV", true},
        {".env.local", true},
        {"keys/credentials.json", true},
        {"certs/id.PEM", true},
        {"a/server.key", true},
        {"env", false},
        {".envrc", false},
        {"my-credentials", false},
        {"home/.ssh/id", true},
        {"x/.git/config", true},
        {"src/App.tsx", false},
        {"home/.netrc", true},
        {".git-credentials", true},
        {"db/.pgpass", true},
        {".pypirc", true},
        {"deploy/id_rsa", true},
        {"deploy/id_ed25519", true},
        {"deploy/id_ecdsa", true},
        {"deploy/id_dsa", true},
        {"deploy/id_rsa.pub", false},
        {"certs/client.P12", true},
        {"certs/client.pfx", true},
        {"home/.aws/credentials", true},
        {".docker/config.json", true},
        {".kube/config", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Locator::skipped(JSString(c.path)), c.skipped) << c.path;
    // The last extension decides, in either case, so a source map beside a stylesheet is not one.
    EXPECT_TRUE(Locator::stylesheet(JSString("THEME.SCSS")));
    EXPECT_FALSE(Locator::stylesheet(JSString("theme.scss.map")));
}

TEST(LocatorPatterns, OrderedMapKeepsFirstPlaceAndLastValue)
{
    // Setting b again changes its value from 1 to 3 but leaves it ahead of a. Setting c to nullopt
    // stores no entry, so the map ends as b=3, a=2.
    Locator::OrderedMap<int> map;
    map.set(JSString("b"), 1);
    map.set(JSString("a"), 2);
    map.set(JSString("b"), 3);
    map.set(JSString("c"), std::nullopt);
    const auto entries = map.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::make_pair(JSString("b"), 3));
    EXPECT_EQ(entries[1], std::make_pair(JSString("a"), 2));
    EXPECT_FALSE(map.has(JSString("c")));
}

} // namespace
} // namespace pemblit
