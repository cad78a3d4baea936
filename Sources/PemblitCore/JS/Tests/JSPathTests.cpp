/*
 * Checks the JSPath functions against fixed results and against Node. For Node, expectSameAsNode
 * turns each Case into one request line, sends them all in a single batch, and compares each
 * answer by index with what apply returns for the same case. resolve and relative depend on the
 * current directory, so their tests use a fixture that enters a fresh directory and leaves it
 * afterwards. That directory belongs to the whole process, so these tests must not run at the same
 * time in threads of one process.
 */
#include "PemblitCore/JS/JSPath.h"

#include "PemblitCore/JS/JSError.h"

#include "Support/NodeOracle.h"
#include "Support/OracleText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace pemblit;

namespace {

// --- Node.js as the oracle -------------------------------------------------------------

// Strings cross to the oracle as UTF-16 units in hex, so lone surrogates survive.
std::string hex(const JSString& s)
{
    return testsupport::OracleText::hexUnits(s.view());
}

JSString unhex(const std::string& text)
{
    return JSString(testsupport::OracleText::unitsFromHex(text));
}

std::string shown(const JSString& s)
{
    return s.debugDescription();
}

// op is the first field of the request sent to the oracle and also selects the branch in apply, so
// a new operation has to be known on both sides.
struct Case {
    std::string op;
    std::vector<JSString> args;
};

// Runs one case on our side. Results are always strings, with isAbsolute spelled out as text, so
// one comparison serves each operation. Arguments are read with at(), so a case with too few of
// them throws instead of reading past the end.
JSString apply(const Case& c)
{
    const auto& a = c.args;
    if (c.op == "normalize")
        return JSPath::normalize(a.at(0));
    if (c.op == "join")
        return JSPath::join(a);
    if (c.op == "resolve")
        return JSPath::resolve(a.at(0));
    if (c.op == "relative")
        return JSPath::relative(a.at(0), a.at(1));
    if (c.op == "dirname")
        return JSPath::dirname(a.at(0));
    if (c.op == "basename")
        return JSPath::basename(a.at(0));
    if (c.op == "isAbsolute")
        return JSString(JSPath::isAbsolute(a.at(0)) ? "true" : "false");
    ADD_FAILURE() << "unknown operation " << c.op;
    return {};
}

// Everyday paths plus the awkward ones around them.
std::vector<JSString> samplePaths()
{
    return {"",
            "/",
            "//",
            "///",
            ".",
            "..",
            "./",
            "../",
            "...",
            "a",
            "a/",
            "a//",
            "/a",
            "//a",
            "///a",
            "a//b",
            "/a/b/",
            "/a/b//",
            "a/..",
            "a/../",
            "../a/",
            "/..",
            "/../a",
            "a/b/../../..",
            "/a/./b/.",
            "a/.../b",
            "..a/.b/c..",
            "/foo/bar//baz/asdf/quux/..",
            "./a/./../b",
            "../../x",
            "a/b c/d",
            JSString(u"/\u00e9t\u00e9/\u65e5\u672c"),
            JSString(u"a/\U0001F600/.."),
            JSString(std::u16string{u'a', u'/', 0xD800, u'/', u'.', u'.', u'/', 0xDC00})};
}

std::vector<Case> sampleCases()
{
    std::vector<Case> cases;
    const auto paths = samplePaths();
    for (const auto& p : paths)
        for (const char* op : {"normalize", "resolve", "dirname", "basename", "isAbsolute"})
            cases.push_back({op, {p}});
    for (const auto& p : paths)
        for (const auto& q : {JSString(""), JSString("/"), JSString("a"), JSString("/a/b"), JSString("..")}) {
            // Both orders are added because neither operation is symmetric: join("a", "/") and
            // join("/", "a") differ.
            cases.push_back({"relative", {p, q}});
            cases.push_back({"relative", {q, p}});
            cases.push_back({"join", {p, q}});
            cases.push_back({"join", {q, p}});
        }
    // No arguments gives a request line without a tab, whereas the two empty texts of the next
    // case still add two tabs, so the two stay distinct.
    cases.push_back({"join", {}});
    cases.push_back({"join", {"", ""}});
    cases.push_back({"join", {"/foo", "bar", "baz/asdf", "quux", ".."}});
    return cases;
}

// Paths glued from awkward pieces, with or without separators between them.
std::vector<Case> randomCases(unsigned seed, size_t count)
{
    // The backslash is an ordinary character in these paths, not a separator. The NUL checks that
    // lengths, not terminators, decide where a path ends.
    const std::vector<JSString> pieces = {"",
                                          ".",
                                          "..",
                                          "...",
                                          "a",
                                          "b c",
                                          "/",
                                          "//",
                                          ".a",
                                          "a.",
                                          JSString(u"\u00e9"),
                                          JSString(u"\U0001F600"),
                                          JSString(std::u16string(1, char16_t(0xDBFF))),
                                          "\\",
                                          JSString(std::u16string(1, u'\0'))};
    // The seed fixes the sequence within one build, but the results of uniform_int_distribution
    // may differ between standard libraries.
    std::mt19937 rng(seed);
    // Returns a number from 0 to n - 1. n must not be 0, since n - 1 would wrap around to the
    // largest size_t.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto randomPath = [&] {
        std::u16string units;
        const size_t n = pick(7);
        for (size_t k = 0; k < n; ++k) {
            // About three times in ten no separator is put in, so neighbours fuse into new names:
            // "." and ".." become "...", which is no longer a climb.
            if (k > 0 && pick(10) < 7)
                units += u'/';
            units.append(pieces[pick(pieces.size())].view());
        }
        return JSString(units);
    };
    std::vector<Case> cases;
    // count is the number of rounds, not of cases: each round adds six, so 800 rounds give 4800
    // cases.
    for (size_t i = 0; i < count; ++i) {
        JSString p = randomPath();
        JSString q = randomPath();
        cases.push_back({"normalize", {p}});
        cases.push_back({"resolve", {p}});
        cases.push_back({"dirname", {p}});
        cases.push_back({"basename", {p}});
        cases.push_back({"relative", {p, q}});
        // Between 0 and 5 parts, so join is also tried with no arguments.
        std::vector<JSString> parts(pick(6));
        for (auto& part : parts)
            part = randomPath();
        cases.push_back({"join", parts});
    }
    return cases;
}

void expectSameAsNode(const std::vector<Case>& cases)
{
    std::vector<std::string> requests;
    for (const auto& c : cases) {
        // Fields are separated by tabs, which hex text cannot contain, so tabs or newlines inside
        // a path could not break up a request.
        std::string line = c.op;
        for (const auto& a : c.args)
            line += "\t" + hex(a);
        requests.push_back(line);
    }
    const auto answers = testsupport::NodeOracle::expectAnswers(
        testsupport::NodeOracle::source("Sources/PemblitCore/JS/Tests/oracles/path.js"), requests);
    // Guards the indexing below. A failure here returns from this function only; the calling test
    // carries on.
    ASSERT_EQ(answers.size(), cases.size());
    int failures = 0;
    // Stops after 20 mismatches so that one broken rule does not flood the log with thousands of
    // lines.
    for (size_t i = 0; i < cases.size() && failures < 20; ++i) {
        const JSString ours = apply(cases[i]);
        const JSString theirs = unhex(answers[i]);
        if (ours != theirs) {
            std::string args;
            for (const auto& a : cases[i].args)
                args += " " + shown(a);
            ADD_FAILURE() << cases[i].op << args << ": ours " << shown(ours) << ", Node " << shown(theirs);
            ++failures;
        }
    }
}

std::string currentDirectory()
{
    // With a null buffer getcwd allocates one of the right size, which must be freed here. On
    // failure it returns null, the result is empty, and free accepts the null.
    char* path = ::getcwd(nullptr, 0);
    std::string result = path ? path : "";
    std::free(path);
    return result;
}

// Runs each test in a fresh directory of its own and goes back afterwards.
class JSPathInDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before the chdir below, or TearDown would have no way back.
        m_previous = currentDirectory();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array. The
        // space and the non-ASCII letter make resolve and relative cope with both in the current
        // directory.
        char name[] = "/tmp/pemblit path \xc3\xa9-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_created = name;
        ASSERT_EQ(::chdir(name), 0);
        m_directory = currentDirectory(); // the real path, whatever /tmp links to
    }
    void TearDown() override
    {
        // Leaves the directory before removing it. rmdir takes only empty folders, so the inner
        // ones go before m_created. The result for "sub" is ignored because only some tests make
        // it.
        EXPECT_EQ(::chdir(m_previous.c_str()), 0);
        for (const auto& made : m_made)
            EXPECT_EQ(::rmdir(made.c_str()), 0) << made;
        ::rmdir((m_created + "/sub").c_str());
        ::rmdir(m_created.c_str());
    }

    std::string m_previous;
    // The name as created, used for removal; m_directory is the same folder as getcwd reports it,
    // which is what expected paths must start with.
    std::string m_created;
    std::string m_directory;
    std::vector<std::string> m_made; // folders a test made, removed afterwards
};

} // namespace

TEST(JSPathTest, Normalize)
{
    // A ".." cancels the name before it and is kept when none is left: in "a/b/../../.." two
    // climbs cancel b and a, and the third remains. At the root there is nothing to climb to, so
    // "/.." is "/". A trailing slash survives, as in "a/../" giving "./".
    const std::vector<std::pair<JSString, JSString>> cases = {
        {"/foo/bar//baz/asdf/quux/..", "/foo/bar/baz/asdf"},
        {"a/..", "."},
        {"a/../", "./"},
        {"../a/", "../a/"},
        {"/..", "/"},
        {"a/b/../../..", ".."},
        {"./", "./"},
        {"/a/./b/.", "/a/b"},
        {"a/.../b", "a/.../b"},
        {"", "."},
        {"//a//b//", "/a/b/"},
        {"../../a/../..", "../../.."},
        {"a/b/../../../c/../..", "../.."},
        {"..a/b..", "..a/b.."},
        {"abc/def/../..", "."},
        {JSString(u"\u65e5/./\U0001F600/../x"), JSString(u"\u65e5/x")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(JSPath::normalize(input), expected) << shown(input);
}

TEST(JSPathTest, NormalizeStringKeepsOrDropsClimbs)
{
    // In "../a/../../b/" the second climb cancels a, while the first and third have nothing to
    // cancel. With true both stay in front of b; with false they are dropped. The result carries
    // no slash at either end.
    EXPECT_EQ(JSPath::normalizeString(u"../a/../../b/", true), u"../../b");
    EXPECT_EQ(JSPath::normalizeString(u"../a/../../b/", false), u"b");
    EXPECT_EQ(JSPath::normalizeString(u"//x//y", false), u"x/y");
    EXPECT_EQ(JSPath::normalizeString(u"", true), u"");
}

TEST(JSPathTest, Join)
{
    EXPECT_EQ(JSPath::join("/foo", "bar", "baz/asdf", "quux", ".."), JSString("/foo/bar/baz/asdf"));
    EXPECT_EQ(JSPath::join(std::vector<JSString>{"/foo", "bar", "baz/asdf", "quux", ".."}),
              JSString("/foo/bar/baz/asdf"));
    EXPECT_EQ(JSPath::join("", ""), JSString("."));
    EXPECT_EQ(JSPath::join(), JSString("."));
    EXPECT_EQ(JSPath::join(std::vector<JSString>{}), JSString("."));
    // Empty parts are skipped, and a later part starting with "/" does not restart the path as it
    // would in resolve: "a" and "/b" meet as "a//b", which normalizes to "a/b".
    EXPECT_EQ(JSPath::join("a", "", "b"), JSString("a/b"));
    EXPECT_EQ(JSPath::join("a", "/b"), JSString("a/b"));
    EXPECT_EQ(JSPath::join("", "/b/"), JSString("/b/"));
    EXPECT_EQ(JSPath::join(JSString("a"), std::string("b"), "c"), JSString("a/b/c"));
}

TEST(JSPathTest, DirnameBasenameIsAbsolute)
{
    struct Row {
        JSString path, dirname, basename;
        bool absolute;
    };
    // Trailing slashes are ignored, but doubled ones inside are not cleaned up: dirname drops only
    // the last separator, so "a//b" gives "a/" and "//a" gives "//".
    const std::vector<Row> rows = {
        {"/a/b/", "/a", "b", true},  {"/a", "/", "a", true},     {"a", ".", "a", false},
        {"//a", "//", "a", true},    {"a//b", "a/", "b", false}, {"/", "/", "", true},
        {"", ".", "", false},        {"///", "/", "", true},     {"a/", ".", "a", false},
        {"./a", ".", "a", false},    {"..", ".", "..", false},   {"/a//b//", "/a/", "b", true},
        {"x/y/z", "x/y", "z", false}};
    for (const auto& row : rows) {
        EXPECT_EQ(JSPath::dirname(row.path), row.dirname) << shown(row.path);
        EXPECT_EQ(JSPath::basename(row.path), row.basename) << shown(row.path);
        EXPECT_EQ(JSPath::isAbsolute(row.path), row.absolute) << shown(row.path);
    }
}

TEST_F(JSPathInDirectory, Resolve)
{
    const JSString w(m_directory);
    EXPECT_EQ(JSPath::resolve("a/b"), w + "/a/b");
    EXPECT_EQ(JSPath::resolve(""), w);
    EXPECT_EQ(JSPath::resolve("."), w);
    EXPECT_EQ(JSPath::resolve("a/"), w + "/a");
    EXPECT_EQ(JSPath::resolve("/a/b/"), JSString("/a/b"));
    EXPECT_EQ(JSPath::resolve("/"), JSString("/"));
    EXPECT_EQ(JSPath::resolve("//"), JSString("/"));
    EXPECT_EQ(JSPath::resolve("/a/../.."), JSString("/"));
    // More climbs than the directory is deep; the surplus ones stop at the root.
    EXPECT_EQ(JSPath::resolve("../../../../../../../../../../.."), JSString("/"));
}

TEST_F(JSPathInDirectory, ResolveReadsTheDirectoryOnEveryCall)
{
    ASSERT_EQ(::mkdir("sub", 0700), 0);
    EXPECT_EQ(JSPath::resolve("x"), JSString(m_directory + "/x"));
    ASSERT_EQ(::chdir("sub"), 0);
    EXPECT_EQ(JSPath::resolve("x"), JSString(m_directory + "/sub/x"));
    // At the root the directory is itself "/", so joining must not produce "//x".
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(JSPath::resolve("x"), JSString("/x"));
    EXPECT_EQ(JSPath::resolve(""), JSString("/"));
}

TEST_F(JSPathInDirectory, Relative)
{
    // After the shared /data/orandea, two names remain on the starting side, giving two climbs,
    // followed by the rest of the target.
    EXPECT_EQ(JSPath::relative("/data/orandea/test/aaa", "/data/orandea/impl/bbb"),
              JSString("../../impl/bbb"));
    EXPECT_EQ(JSPath::relative("/a", "/a"), JSString(""));
    // "/a/b" is a prefix of "/a/bc" in characters but not in whole names, so b must still be left
    // by a climb.
    EXPECT_EQ(JSPath::relative("/a/b", "/a/bc"), JSString("../bc"));
    EXPECT_EQ(JSPath::relative("/", "/x/y"), JSString("x/y"));
    EXPECT_EQ(JSPath::relative("/x/y", "/"), JSString("../.."));
    EXPECT_EQ(JSPath::relative("/ab", "/a"), JSString("../a"));
    EXPECT_EQ(JSPath::relative("a/b", "a"), JSString(".."));
    // An empty path stands for the current directory; both arguments are resolved before they are
    // compared.
    EXPECT_EQ(JSPath::relative("", m_directory + "/q"), JSString("q"));
    EXPECT_EQ(JSPath::relative("x/../", "."), JSString(""));
}

// A current directory that was removed has no path: a relative path cannot be resolved,
// and saying so beats handing back a path under some other folder.
TEST_F(JSPathInDirectory, RemovedDirectoryFailsLikeNode)
{
    ASSERT_EQ(::mkdir("sub", 0700), 0);
    ASSERT_EQ(::chdir("sub"), 0);
    // The folder is named by its full path, since "sub" would now be looked up inside itself.
    ASSERT_EQ(::rmdir((m_directory + "/sub").c_str()), 0);
    try {
        JSPath::resolve("a");
        ADD_FAILURE() << "resolve of a relative path succeeded";
    } catch (const JSError& error) {
        EXPECT_EQ(error.message, JSString("ENOENT: no such file or directory, uv_cwd"));
    }
    EXPECT_THROW(JSPath::relative("a", "/b"), JSError);
    // Absolute paths need no current directory, so they keep working after it is gone.
    EXPECT_EQ(JSPath::resolve("/a/./b"), JSString("/a/b"));
    EXPECT_EQ(JSPath::relative("/a/b", "/a/c"), JSString("../c"));
}

TEST_F(JSPathInDirectory, MatchesNode)
{
    PEMBLIT_SKIP_WITHOUT_NODE();
    auto cases = sampleCases();
    const auto random = randomCases(20240611, 800);
    cases.insert(cases.end(), random.begin(), random.end());

    expectSameAsNode(cases);
    // Again from the root, where the directory and the path meet at a doubled "/".
    ASSERT_EQ(::chdir("/"), 0);
    expectSameAsNode(cases);
}

// A directory name that is not UTF-8 reaches the path as U+FFFD, one per ill-formed
// sequence, the way Node decodes process.cwd().
TEST_F(JSPathInDirectory, MatchesNodeInADirectoryWithIllFormedName)
{
    PEMBLIT_SKIP_WITHOUT_NODE();
    // Replacements are counted per ill-formed sequence: ff and the cut-off c3 give one each, ed a0
    // 80 gives three because a0 may not follow ed, e2 82 cut short by x gives one, and f4 90 80 80
    // gives four.
    const std::string name = "bad-\xff\xc3-\xed\xa0\x80-\xe2\x82x-\xf4\x90\x80\x80";
    ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
    // Stored as a full path because TearDown has already left this directory when it removes the
    // folder.
    m_made.push_back(m_directory + "/" + name);
    ASSERT_EQ(::chdir(name.c_str()), 0);
    // Only resolve and relative are asked, since they are the operations that bring in the
    // directory name.
    std::vector<Case> cases;
    for (const auto& p : samplePaths()) {
        cases.push_back({"resolve", {p}});
        cases.push_back({"relative", {p, "/"}});
        cases.push_back({"relative", {"/tmp", p}});
    }
    expectSameAsNode(cases);
    EXPECT_EQ(JSPath::resolve("x"),
              JSString(m_directory) + JSString(u"/bad-\uFFFD\uFFFD-\uFFFD\uFFFD\uFFFD-\uFFFDx-"
                                               u"\uFFFD\uFFFD\uFFFD\uFFFD/x"));
}
