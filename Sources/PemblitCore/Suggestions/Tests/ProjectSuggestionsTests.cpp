/*
 * Builds a small world of agent logs, home folders and git layouts on disk, then checks which
 * project folders ProjectSuggestions picks from it. LogWorld is the shared ground: it writes logs
 * with chosen modification dates and hands out an environment whose home, agent and temporary
 * folders lie under its own root. The tests start with the full search, then take its helpers one
 * at a time: root lookup, line reading, and the limits on files, sessions and folders. File dates
 * are set explicitly, so expected orders do not depend on how fast the files are written.
 */
#include "PemblitCore/Suggestions/ProjectSuggestions.h"

#include "Support/TemporaryFolder.h"
#include "Support/PlainText.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemblit;
namespace fs = std::filesystem;

namespace {

using Line = ProjectSuggestions::LineReader::Line;

// The logs' folders live under the build tree: anything under /tmp is never suggested.
class LogWorld {
public:
    LogWorld() { fs::create_directories(home); }

    std::string folder(const std::string& path) const
    {
        fs::create_directories(path);
        return path;
    }
    void write(const std::string& path, const std::string& content, long seconds = 1700000000) const
    {
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary, closed at the end of this statement. The dates must be set
        // after that, since a later flush would put the current time back.
        std::ofstream(path, std::ios::binary) << content;
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    // The path is pasted into the JSON unescaped, so it must hold no quotes or backslashes. The
    // second line is there to show that reading stops at the first.
    static std::string meta(const std::string& cwd)
    {
        return R"({"type":"session_meta","payload":{"id":"x","cwd":")" + cwd +
               R"("}})"
               "\n{\"type\":\"other\"}\n";
    }
    // A Codex rollout in the day folder 2024/05/<day>.
    void rollout(const std::string& day, int number, const std::string& firstLine,
                 long seconds = 1700000000) const
    {
        // Adding 100000 gives the numbers used here six digits, so name order equals number order:
        // 0 becomes rollout-100000 and 2999 becomes rollout-102999.
        write(root + "/codex/sessions/2024/05/" + day + "/rollout-" + std::to_string(100000 + number) +
                  ".jsonl",
              firstLine, seconds);
    }

    ProjectSuggestions::Environment environment() const
    {
        // All four variables point into this world, so the search reads these logs and not those
        // of the person running the tests.
        return {{"HOME", home},
                {"CODEX_HOME", root + "/codex"},
                {"CLAUDE_CONFIG_DIR", root + "/claude"},
                {"TMPDIR", root + "/tmpdir"}};
    }

private:
    // Folders under the temporary folders are never suggested, so the worlds live in the
    // build folder, or in the real home's cache when the build itself is under /tmp.
    static std::string base()
    {
        // Links are resolved first, so that a build folder reached through a link is judged by its
        // real location. The slash added to each prefix below keeps a folder such as /tmpfiles
        // from counting as /tmp.
        fs::path base = fs::weakly_canonical(PEMBLIT_BINARY_DIR);
        bool temporary = false;
        for (const char* folder : {"/tmp", "/var/tmp", "/var/folders", "/private"})
            temporary = temporary || base.string().rfind(std::string(folder) + "/", 0) == 0;
        if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir)
            temporary = temporary || base.string().rfind(fs::weakly_canonical(tmpdir).string() + "/", 0) == 0;
        const char* realHome = std::getenv("HOME");
        if (temporary && realHome && *realHome)
            base = fs::path(realHome) / ".cache" / "pemblit-tests";
        base /= "suggestions-tests";
        fs::create_directories(base);
        return base.string();
    }
    // Must stay declared ahead of root and home: members are initialised in declaration order, and
    // both paths are built from this folder.
    testsupport::TemporaryFolder m_folder{"world", base()};

public:
    std::string root = m_folder.path();
    std::string home = root + "/home";
};

using testsupport::utf8;

TEST(ProjectSuggestionsFind, NothingWithoutSourcesOrHome)
{
    LogWorld world;
    // A valid session is in place, so the empty results below come from the missing sources or the
    // empty HOME. The last expectation proves it by finding the site.
    world.rollout("01", 1, LogWorld::meta(world.folder(world.home + "/site")));
    using Source = ProjectSuggestions::Source;
    EXPECT_TRUE(ProjectSuggestions::find({}, world.environment(), {}, 5).empty());
    auto environment = world.environment();
    environment["HOME"] = "";
    EXPECT_TRUE(ProjectSuggestions::find({Source::codex, Source::claude}, environment, {}, 5).empty());
    EXPECT_EQ(utf8(ProjectSuggestions::find({Source::codex}, world.environment(), {}, 5)),
              std::vector<std::string>{world.home + "/site"});
}

TEST(ProjectSuggestionsFind, RootsFromBothAgentsNewestFirst)
{
    LogWorld world;
    const std::string& home = world.home;
    const long t = 1700000000;
    // A git repository reached from a folder deep inside it, and from the top (older).
    world.folder(home + "/code/app/.git");
    world.rollout("02", 1, LogWorld::meta(world.folder(home + "/code/app/src/components")), t + 100);
    // The same project again with an older date. It must appear once, placed by its newest session
    // at t + 100.
    world.rollout("01", 2, LogWorld::meta(home + "/code/app"), t + 10);
    // A worktree leads back to its main repository.
    world.folder(home + "/code/main/.git/worktrees/feature");
    world.write(home + "/wt/feature/.git", "gitdir: " + home + "/code/main/.git/worktrees/feature\n");
    // The lookup climbs from lib to wt/feature, meets the ".git" file there and follows it to
    // code/main, which is the path expected in the result.
    world.rollout("02", 3, LogWorld::meta(world.folder(home + "/wt/feature/lib")), t + 90);
    // Never suggested: home, "/", temporary and agent folders, an existing project, a vanished one.
    world.rollout("02", 4, LogWorld::meta(home), t + 200);
    // The sessions to be left out carry dates from t + 200 up, later than those of the expected
    // projects. One that slipped through would lead the list and fail the test.
    world.rollout("02", 5, LogWorld::meta("/"), t + 210);
    world.folder(world.root + "/tmpdir/scratch/.git");
    world.rollout("02", 6, LogWorld::meta(world.root + "/tmpdir/scratch"), t + 220);
    // A repository of its own, so that the folders around the test world (a git worktree, say) do not decide.
    world.folder(world.root + "/codex/inner/.git");
    world.rollout("02", 7, LogWorld::meta(world.root + "/codex/inner"), t + 230);
    world.folder(home + "/code/existing/.git");
    world.rollout("02", 8, LogWorld::meta(home + "/code/existing"), t + 240);
    world.rollout("02", 9, LogWorld::meta(home + "/gone"), t + 250);
    // A cwd that is not absolute is dropped as well.
    world.rollout("02", 10, LogWorld::meta("relative/path"), t + 260);

    // Claude Code: the first line naming a "cwd" counts, within the first 64 lines.
    const std::string claude = world.root + "/claude/projects/";
    world.write(claude + "p1/a.jsonl",
                "{\"type\":\"summary\"}\n{\"note\":\"no folder\"}\n{\"cwd\":\"" +
                    world.folder(home + "/notes/sketch") + "\"}\n",
                t + 80);
    // The older log of the same folder p1. The newer a.jsonl speaks for p1, so this one adds
    // nothing.
    world.write(claude + "p1/older.jsonl", "{\"cwd\":\"" + home + "/code/app\"}\n", t + 1);
    world.folder(home + "/mono/.git");
    world.write(claude + "p2/a.jsonl", "{\"cwd\":\"" + world.folder(home + "/mono/docs") + "\"}\n", t + 70);
    // The two tie folders share the date t + 60, and a is expected ahead of b. With a limit of 5,
    // b is the one cut off.
    world.write(claude + "p3/a.jsonl", "{\"cwd\":\"" + world.folder(home + "/tie/b") + "\"}\n", t + 60);
    world.write(claude + "p4/a.jsonl", "{\"cwd\":\"" + world.folder(home + "/tie/a") + "\"}\n", t + 60);
    std::string late;
    for (int i = 0; i < 64; ++i)
        late += "{\"type\":\"line\"}\n";
    world.write(claude + "p5/a.jsonl", late + "{\"cwd\":\"" + world.folder(home + "/late") + "\"}\n",
                t + 300);

    using Source = ProjectSuggestions::Source;
    // An existing project inside a repository does not hide the repository.
    const std::vector<JSString> existing{JSString(home + "/code/existing/"),
                                         JSString(home + "/mono/packages/a")};
    const auto found = [&](size_t limit) {
        return utf8(
            ProjectSuggestions::find({Source::claude, Source::codex}, world.environment(), existing, limit));
    };
    EXPECT_EQ(found(5), (std::vector<std::string>{home + "/code/app", home + "/code/main",
                                                  home + "/notes/sketch", home + "/mono", home + "/tie/a"}));
    // With room for 10, the six distinct projects are all that is left: app, main, sketch, mono,
    // tie/a and tie/b.
    EXPECT_EQ(found(10).size(), 6u);
    EXPECT_EQ(found(10).back(), home + "/tie/b");
}

TEST(ProjectSuggestionsRoots, ContainsAndProjectRoot)
{
    // The root folder already ends in a slash, so adding another before comparing would miss "/x".
    EXPECT_TRUE(ProjectSuggestions::contains("/", "/x"));
    EXPECT_TRUE(ProjectSuggestions::contains("/a/", "/a/b"));
    EXPECT_TRUE(ProjectSuggestions::contains("/a", "/a"));
    // A bare prefix comparison would wrongly accept this one; the match has to end at a path
    // separator.
    EXPECT_FALSE(ProjectSuggestions::contains("/a", "/ab"));
    EXPECT_FALSE(ProjectSuggestions::contains("/a/b", "/a"));

    LogWorld world;
    const std::string& home = world.home;
    // The home folder's own ".git" is never looked at: the working folder stays itself.
    world.folder(home + "/.git");
    const std::string plain = world.folder(home + "/p/q");
    EXPECT_EQ(ProjectSuggestions::projectRoot(plain, home), plain);
    // A ".git" file that is no worktree link makes its folder the root.
    world.write(home + "/sub/.git", "gitdir: ../elsewhere\n");
    EXPECT_EQ(ProjectSuggestions::projectRoot(world.folder(home + "/sub/x"), home), home + "/sub");
    // Blank lines, a tab and a trailing space surround the link. The ok case below uses the same
    // form and succeeds, so the failure here comes from the main repository not existing.
    world.write(home + "/gone/.git", "\n\ngitdir: \t" + home + "/missing/.git/worktrees/w \n");
    EXPECT_EQ(ProjectSuggestions::mainRepository(home + "/gone/.git"), std::nullopt);
    world.folder(home + "/real/.git/worktrees/w");
    world.write(home + "/ok/.git", "\n\ngitdir: \t" + home + "/real/.git/worktrees/w \n");
    EXPECT_EQ(ProjectSuggestions::mainRepository(home + "/ok/.git"), home + "/real");
    // A ".git" that is a FIFO is not read (reading it would block for good).
    world.folder(home + "/fifo");
    // An assertion, because the two checks after it mean nothing unless the FIFO exists.
    ASSERT_EQ(::mkfifo((home + "/fifo/.git").c_str(), 0600), 0);
    EXPECT_EQ(ProjectSuggestions::mainRepository(home + "/fifo/.git"), std::nullopt);
    // Though unread, the ".git" entry still marks its folder as the root.
    EXPECT_EQ(ProjectSuggestions::projectRoot(world.folder(home + "/fifo/x"), home), home + "/fifo");
}

class LineReading : public ::testing::Test {
protected:
    // Writes the content to one file, overwritten on each call, and collects lines until next()
    // returns none. The reader owns the descriptor, so nothing is closed here.
    std::vector<Line> linesOf(const std::string& content)
    {
        world.write(world.root + "/lines", content);
        ProjectSuggestions::LineReader reader(::open((world.root + "/lines").c_str(), O_RDONLY));
        std::vector<Line> lines;
        while (auto line = reader.next())
            lines.push_back(*line);
        return lines;
    }
    LogWorld world;
};

TEST_F(LineReading, SplitsAtLineFeedsOnly)
{
    // Gives "a\r", "" and "last": an empty line counts, and the last line needs no line feed. An
    // empty file has no lines at all, rather than one empty line.
    const auto lines = linesOf("a\r\n\nlast");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].bytes, "a\r");
    EXPECT_EQ(lines[1].bytes, "");
    EXPECT_EQ(lines[2].bytes, "last");
    EXPECT_TRUE(linesOf("").empty());
}

TEST_F(LineReading, LinesPastOneMebibyteAreMarkedAndSkipped)
{
    const size_t limit = ProjectSuggestions::LineReader::maxLine;
    const std::string exact(limit, 'x');
    const std::string over(limit + 1, 'y');
    // Covers both sides of the limit: 1048576 bytes are kept, 1048577 are not. The "next" line
    // shows that skipping ends exactly at the line feed, and the final 3 MiB without one still
    // make a single marked line.
    const auto lines = linesOf(exact + "\n" + over + "\nnext\n" + std::string(3 * limit, 'z'));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines[0].tooLong);
    EXPECT_EQ(lines[0].bytes.size(), limit);
    EXPECT_TRUE(lines[1].tooLong);
    EXPECT_TRUE(lines[1].bytes.empty());
    EXPECT_EQ(lines[2].bytes, "next");
    EXPECT_TRUE(lines[3].tooLong);
}

class LogBounds : public ::testing::Test {
protected:
    LogWorld world;
    std::string sessions() const { return world.root + "/codex/sessions"; }
};

TEST_F(LogBounds, CodexConsidersOnlyTheNewest3000Files)
{
    for (int i = 0; i < 3000; ++i)
        world.rollout("02", i, "{\"type\":\"other\"}\n");
    // Files are ranked by day folder here, not by modification date: despite its much later date,
    // this log of day 01 comes after the 3000 of day 02 and falls outside the bound.
    world.rollout("01", 0, LogWorld::meta(world.home + "/a"), 1800000000);
    EXPECT_TRUE(ProjectSuggestions::codexSessions(sessions()).empty());
    // Neither name has both the rollout- prefix and the .jsonl ending, so neither is read or
    // counted.
    world.write(sessions() + "/2024/05/02/rollout-999.json", LogWorld::meta(world.home + "/b"));
    world.write(sessions() + "/2024/05/02/notes-1.jsonl", LogWorld::meta(world.home + "/b"));
    EXPECT_TRUE(ProjectSuggestions::codexSessions(sessions()).empty());

    // Leaves 2999 rollouts in day 02, so the log of day 01 becomes the 3000th and its session
    // appears. A counted misnamed file would have taken that place.
    fs::remove(sessions() + "/2024/05/02/rollout-100000.jsonl");
    const auto found = ProjectSuggestions::codexSessions(sessions());
    // The folder /a was not created on disk: codexSessions reports the logged path without
    // checking that it exists.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].cwd, world.home + "/a");
}

TEST_F(LogBounds, CodexStopsAt200SessionsOr40Folders)
{
    // One shared folder keeps the folder limit out of play, so 200 of the 250 sessions come back.
    for (int i = 0; i < 250; ++i)
        world.rollout("01", i, LogWorld::meta(world.home + "/same"), 1700000000 + i);
    const auto same = ProjectSuggestions::codexSessions(sessions());
    ASSERT_EQ(same.size(), 200u);
    EXPECT_GT(same.front().lastActive, same.back().lastActive);

    // Clears the first batch, so that the second half meets the folder limit alone: 50 sessions,
    // far below 200, in 50 different folders.
    fs::remove_all(world.root + "/codex");
    for (int i = 0; i < 50; ++i)
        world.rollout("01", i, LogWorld::meta(world.home + "/f" + std::to_string(i)));
    EXPECT_EQ(ProjectSuggestions::codexSessions(sessions()).size(), 40u);
}

TEST_F(LogBounds, CodexFirstLineMustBeABoundedSessionMeta)
{
    const std::string meta = LogWorld::meta(world.home + "/a");
    // Cuts the closing brace off the first line and adds a 1 MiB "pad" member. The line stays
    // valid JSON, so its length is the reason it is refused; the last expectation accepts the same
    // line without padding.
    const std::string padded = meta.substr(0, meta.find('\n') - 1) + ",\"pad\":\"" +
                               std::string(ProjectSuggestions::LineReader::maxLine, ' ') + "\"}\n";
    world.rollout("01", 1, padded);
    // The session data sits on the second line, which is not consulted.
    world.rollout("01", 2, "{\"type\":\"other\"}\n" + meta);
    // Here the payload is a string instead of an object, so it has no cwd to give.
    world.rollout("01", 3, R"({"type":"session_meta","payload":"x"})");
    EXPECT_TRUE(ProjectSuggestions::codexSessions(sessions()).empty());
    EXPECT_EQ(ProjectSuggestions::codexCwd(meta.substr(0, meta.find('\n'))), world.home + "/a");
}

TEST_F(LogBounds, ClaudeReadsOneCandidatePerFolderAndAtMost40)
{
    const std::string projects = world.root + "/claude/projects";
    for (int i = 0; i < 45; ++i)
        world.write(projects + "/p" + std::to_string(i) + "/log.jsonl",
                    "{\"cwd\":\"" + world.home + "/f" + std::to_string(i) + "\"}\n", 1700000000 + i);
    // The newer log of a folder is its candidate; the older one is never read.
    world.write(projects + "/p44/old.jsonl", "{\"cwd\":\"" + world.home + "/old\"}\n", 1600000000);
    const auto found = ProjectSuggestions::claudeSessions(projects);
    ASSERT_EQ(found.size(), 40u);
    EXPECT_EQ(found.front().cwd, world.home + "/f44");
    // The dates rise with the number, so the 40 newest run from f44 down to f5, and f4 to f0 are
    // cut.
    EXPECT_EQ(found.back().cwd, world.home + "/f5");
}

} // namespace
