/*
 * Runs the whole lookup with real git over temporary projects. startSourceLookup launches the
 * searches and returns a continuation that yields the excerpts, while locateSource returns them
 * from a single call. The first test takes the two steps apart to see what is already running in
 * between, and the last drives the lookup through the loop adapter, where the result arrives as a
 * promise.
 */
#include "LocatorTestSupport.h"
#include "PemblitCore/Engine/Shell/LoopSeams.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/Locator/SourceLookup.h"

#include <condition_variable>
#include <gtest/gtest.h>

namespace pemblit {
namespace {

using testing::mark;
using testing::RecordingObserver;
using testing::screen;
using testing::TempProject;
using testing::texts;
using Strings = std::vector<std::string>;

Strings pathsOf(const std::vector<SourceExcerpt>& excerpts)
{
    Strings out;
    for (const SourceExcerpt& excerpt : excerpts)
        out.push_back(excerpt.path.utf8());
    return out;
}

class SourceLookupTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so no test has to check for git itself.
    void SetUp() override
    {
        if (!testing::hasGit()) GTEST_SKIP() << "no /usr/bin/git";
    }
    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // folder.
    TempProject project;
};

TEST_F(SourceLookupTest, TooManyHitsForAllTextsFallBackToTheNarrowedSearch)
{
    // "Save" occurs in these 320 pages and in Form.html, 321 files in all and over the limit of
    // 300. "Save changes" is in Form.html alone, so the narrowed search decides.
    for (int i = 0; i < 320; ++i)
        project.write("pages/p" + std::to_string(i) + ".html", "<button>Save</button>\n");
    project.write("src/Form.html", "<h1>Profile</h1>\n<button>Save changes</button>\n");
    project.commitAll();
    auto observer = std::make_shared<RecordingObserver>();
    auto finisher =
        startSourceLookup(project.root(), {mark(JSValue(1.0), texts({"Save", "Save changes"}))}, observer);
    ASSERT_TRUE(finisher);
    // Both searches are running before the continuation is called.
    auto runs = observer->runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(testing::searchedTexts(runs[0]->args), (Strings{"Save", "Save changes"}));
    EXPECT_EQ(testing::searchedTexts(runs[1]->args), (Strings{"Save changes"}));
    const auto excerpts = (*finisher)();
    ASSERT_EQ(pathsOf(excerpts), (Strings{"src/Form.html"}));
    EXPECT_EQ(excerpts[0].from, 1);
    EXPECT_EQ(excerpts[0].to, 3);
    EXPECT_EQ(excerpts[0].of, 3);
    // git grep exits with 0 when it has found something and 1 when it has not. The code is
    // recorded on closing, so both runs must have ended by the time the continuation returns.
    for (const auto& run : observer->runs())
        EXPECT_EQ(run->code, std::optional<int32_t>(0));
}

TEST_F(SourceLookupTest, FindsTheMarkupThenItsStylesheet)
{
    // Holds the phrase and the class in one line, so a hit here leads on to a search for
    // .hero-title.
    project.write("src/App.jsx",
                  "export function App() {\n  return <h1 className=\"hero-title\">Welcome aboard</h1>;\n}\n");
    project.write("styles/site.css", "body { margin: 0 }\n.hero-title { font-size: 3rem }\n");
    // This file and the bundle name the same class as site.css. One is left out through .gitignore
    // and the other through the excluded dist folder, so neither may appear.
    project.write("styles/ignored.css", ".hero-title { color: red }\n");
    project.write("dist/bundle.css", ".hero-title { color: blue }\n");
    project.write(".gitignore", "styles/ignored.css\n");
    project.commitAll();
    project.write("untracked/notes.txt", "Welcome aboard, said the note\n"); // untracked files count too
    // Both files with the phrase come first, in path order, and the stylesheet found through the
    // class comes last.
    const auto excerpts = locateSource(project.root(), {screen(texts({"Welcome aboard"}))});
    EXPECT_EQ(pathsOf(excerpts), (Strings{"src/App.jsx", "untracked/notes.txt", "styles/site.css"}));
    ASSERT_EQ(excerpts.size(), 3u);
    EXPECT_EQ(excerpts[2].text.utf8(), "body { margin: 0 }\n.hero-title { font-size: 3rem }\n");
}

TEST_F(SourceLookupTest, PrivateFilesAndOutsideLinksAreNeverRead)
{
    TempProject outside;
    outside.write("leak.txt", "Billing address line\n");
    // Every private file holds the searched words and is committed, so nothing but the path rules
    // stands between it and the result. Billing.vue shows that the search itself works.
    project.write(".env", "TITLE=Billing address line\n");
    project.write(".env.local", "TITLE=Billing address line\n");
    project.write("certs/site.key", "Billing address line\n");
    project.write("aws/credentials", "Billing address line\n");
    project.link("leak-link.txt", outside.path() / "leak.txt");
    project.link("shared", outside.path());
    project.write("src/Billing.vue", "<label>Billing address line</label>\n");
    project.commitAll();
    const auto excerpts = locateSource(project.root(), {screen(texts({"Billing address line"}))});
    EXPECT_EQ(pathsOf(excerpts), (Strings{"src/Billing.vue"}));
}

TEST_F(SourceLookupTest, CaseFoldsNonASCIIText)
{
    // The file has capitals where the search has small letters. Sharp s is the same in both,
    // because simple folding does not pair it with SS.
    project.write("index.html", "<p>\u00c4RGER \u00dcBER DIE STRA\u00dfE</p>\n");
    project.commitAll();
    // git folds non-ASCII case only under a UTF-8 locale, which the lookup supplies.
    testing::LocaleScope plain("C");
    const auto excerpts =
        locateSource(project.root(), {screen(texts({"\u00e4rger \u00fcber die stra\u00dfe"}))});
    EXPECT_EQ(pathsOf(excerpts), (Strings{"index.html"}));
}

TEST_F(SourceLookupTest, NothingToLookUpAndRefusedRoots)
{
    // Three letters are too few for a phrase, so no continuation is returned. The observer may be
    // null.
    EXPECT_FALSE(startSourceLookup(project.root(), {screen(texts({"abc"}))}, nullptr));
    EXPECT_TRUE(locateSource(project.root(), {}).empty());
    // The length of 8 keeps the NUL inside the path: six units, the NUL and one more.
    const JSString nul(std::u16string_view(u"/tmp/a\0b", 8));
    // A root that cannot be used is reported as an error, unlike a lookup that has nothing to
    // search for, which is just empty.
    EXPECT_THROW(locateSource(nul, {screen(texts({"Some words"}))}), JSError);
}

// The helper's loop adapter runs the continuation off the loop and settles on it.
TEST_F(SourceLookupTest, RunsBehindTheLoopAdapter)
{
    project.write("a.md", "# Release notes\n");
    project.commitAll();
    JSLoop loop(0.0);
    std::mutex lock;
    std::condition_variable wake;
    bool posted = false;
    // May be called from the thread that runs the continuation. Setting the flag under the lock
    // means a post between the check and the wait is not missed.
    loop.onPost = [&] {
        std::lock_guard<std::mutex> hold(lock);
        posted = true;
        wake.notify_all();
    };
    LoopSeams::SourceLookup lookup = LoopSeams::sourceLookup(loop, nullptr, startSourceLookup);
    JSPromise<LoopSeams::Excerpts> result = lookup(project.root(), {screen(texts({"Release notes"}))});
    // Each round waits for a post and then lets the loop work. The flag is cleared before the loop
    // runs, so a post made meanwhile starts another round.
    while (result.isPending()) {
        {
            std::unique_lock<std::mutex> hold(lock);
            // The time limit turns a post that never comes into a failed test instead of a hang.
            ASSERT_TRUE(wake.wait_for(hold, std::chrono::seconds(20), [&] { return posted; }));
            posted = false;
        }
        // Runs after the inner block has released the lock. A task that posts again calls onPost
        // on this thread, which would otherwise wait for itself.
        loop.runUntilIdle();
    }
    ASSERT_TRUE(result.settled()->ok());
    EXPECT_EQ(pathsOf(result.settled()->value()), (Strings{"a.md"}));
}

} // namespace
} // namespace pemblit
