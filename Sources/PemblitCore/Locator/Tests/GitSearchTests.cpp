/*
 * Tests GitSearch against small shell scripts that take the place of git, and LocatorFiles against
 * real files in a temporary project. The fixture gives each search a script and a recording
 * observer. Most tests call result() first and then check what the observer recorded about the
 * finished run. The kill tests replace the timer to trigger termination by hand, except for one
 * that waits for the real timer.
 */
#include "LocatorTestSupport.h"
#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Locator/LocatorFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemblit {
namespace {

using testing::RecordingObserver;
using testing::TempProject;
using testing::utf8;
using Strings = std::vector<std::string>;

class GitSearchTest : public ::testing::Test {
protected:
    // An executable shell script standing in for git.
    JSString fakeGit(const std::string& body)
    {
        // The counter gives each script its own name, so one test can use several.
        const std::string name = "fake-git-" + std::to_string(m_scripts++);
        project.write(name, "#!/bin/sh\n" + body + "\n");
        const std::string path = (project.path() / name).string();
        ::chmod(path.c_str(), 0755);
        return JSString(path);
    }

    // A search for "grep" in the project with `git` standing in for git, seen by `observer`.
    std::shared_ptr<GitSearch> grep(const JSString& git, GitSearch::KillTimer killTimer = {})
    {
        return GitSearch::start(project.root(), {JSString("grep")}, std::nullopt, git, observer,
                                std::move(killTimer));
    }

    TempProject project;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();

private:
    int m_scripts = 0;
};

TEST_F(GitSearchTest, PathsAreTheNulSeparatedOutputWhateverTheExitCode)
{
    // The doubled backslashes leave the escapes to the shell's printf. Two NULs in a row make an
    // empty entry, which must be dropped, and \303\244 are the UTF-8 bytes of the umlaut. The
    // nonzero exit code must not discard the paths.
    auto search = grep(fakeGit("printf 'a.txt\\0\\0dir/b \\303\\244.txt\\0'; exit 1"));
    EXPECT_EQ(utf8(search->result()), (Strings{"a.txt", "dir/b \u00e4.txt"}));
    auto run = observer->runs().at(0);
    EXPECT_EQ(run->timeout, 1500);
    EXPECT_TRUE(run->wasClosed);
    EXPECT_EQ(run->code, std::optional<int32_t>(1));
    EXPECT_FALSE(run->signal);
    EXPECT_FALSE(run->wasKilled);
}

TEST_F(GitSearchTest, ChildStartsInTheRootWithOnlyTheStandardDescriptors)
{
    // Opened without O_CLOEXEC, so a plain exec would pass it on and the script would print
    // "leaked".
    const int leaked = ::open("/dev/null", O_RDONLY); // deliberately inheritable
    ASSERT_GE(leaked, 3);
    auto search = GitSearch::start(
        project.root(), {JSString("first arg"), JSString("second")}, GitSearch::Environment{{"ONLY", "this"}},
        fakeGit("printf '%s\\0' \"$(pwd)\" \"$1\" \"$#\" \"$ONLY\" \"${HOME:-unset}\"\n"
                "[ -e /proc/$$/fd/" +
                std::to_string(leaked) +
                " ] && printf 'leaked\\0'\n"
                "read line && printf 'stdin\\0'\nexit 0"),
        nullptr);
    // Neither "leaked" nor "stdin" may appear: the extra descriptor is closed in the child and its
    // read meets end of input at once. HOME is unset because the given environment replaces the
    // inherited one.
    EXPECT_EQ(utf8(search->result()), (Strings{project.path().string(), "first arg", "2", "this", "unset"}));
    ::close(leaked);
}

TEST_F(GitSearchTest, AMissingExecutableGivesAnEmptyListAndIsReportedFailed)
{
    auto search = grep(JSString("/nonexistent/git"));
    EXPECT_TRUE(search->result().empty());
    EXPECT_TRUE(observer->runs().at(0)->wasFailed);
    // A missing working folder fails the same way.
    auto elsewhere = GitSearch::start(JSString("/nonexistent/folder"), {JSString("grep")}, std::nullopt,
                                      fakeGit("printf 'x\\0'"), nullptr);
    EXPECT_TRUE(elsewhere->result().empty());
}

TEST_F(GitSearchTest, ANulIsRefusedBeforeAnythingStarts)
{
    // The explicit length is needed, since a view built from the bare literal would end at the
    // NUL.
    const JSString nul(std::u16string_view(u"a\0b", 3));
    try {
        GitSearch::start(nul, {JSString("grep")}, std::nullopt, fakeGit("exit 0"), observer);
        FAIL() << "expected a refusal";
    } catch (const JSError& error) {
        EXPECT_EQ(error.message.utf8(),
                  "The property 'options.cwd' must be a string, Uint8Array, or URL without "
                  "null bytes. Received 'a\\x00b'");
    }
    // The refusal comes before the observer hears of a run.
    EXPECT_TRUE(observer->runs().empty());
}

TEST_F(GitSearchTest, AHangingGitIsTerminatedByItsKillJobAndFindsNothing)
{
    // Guards the values shared with the cancel function, which the reader may call from another
    // thread.
    std::mutex lock;
    std::vector<double> delays;
    std::function<void()> killJob;
    bool cancelled = false;
    GitSearch::KillTimer timer = [&](double delay, std::function<void()> job) {
        std::lock_guard<std::mutex> hold(lock);
        delays.push_back(delay);
        killJob = std::move(job);
        return std::function<void()>([&] {
            std::lock_guard<std::mutex> hold(lock);
            cancelled = true;
        });
    };
    // It prints a path first: a run killed by the signal still gives the empty list.
    auto search = grep(fakeGit("printf 'found.txt\\0'; exec sleep 30"), timer);
    {
        // The block releases the lock before result() is called; the cancel function takes the
        // same lock, so holding it longer could block the reader.
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(delays, std::vector<double>{1500});
    }
    killJob();
    EXPECT_TRUE(search->result().empty());
    auto run = observer->runs().at(0);
    EXPECT_TRUE(run->wasKilled);
    EXPECT_EQ(run->signal, std::optional<JSString>(JSString("SIGTERM")));
    EXPECT_FALSE(run->code);
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_TRUE(cancelled) << "the reader cancels the kill job once the child is reaped";
}

TEST_F(GitSearchTest, AKillJobAfterTheReapDoesNothing)
{
    std::function<void()> killJob;
    GitSearch::KillTimer timer = [&](double, std::function<void()> job) {
        killJob = std::move(job);
        // The timer may return an empty cancel function, and the search must cope with that.
        return std::function<void()>();
    };
    auto search = grep(fakeGit("printf 'x\\0'"), timer);
    EXPECT_EQ(utf8(search->result()), (Strings{"x"}));
    // The child is already reaped here and its process id may belong to another process, so a late
    // job must not send a signal.
    killJob();
    EXPECT_FALSE(observer->runs().at(0)->wasKilled);
}

TEST_F(GitSearchTest, TheRealTimerEndsAHangingRun)
{
    // No timer is passed, so the default one has to end the run long before the 30 seconds are
    // over.
    auto search = grep(fakeGit("printf 'found.txt\\0'; exec sleep 30"));
    EXPECT_TRUE(search->result().empty());
    EXPECT_TRUE(observer->runs().at(0)->wasKilled);
}

TEST_F(GitSearchTest, InheritedEnvironmentGetsAUTF8LocaleOnlyWhenItHasNone)
{
    // Keeps only the two locale entries, because the rest of the inherited environment differs
    // between machines.
    auto localeOf = [](const std::vector<std::string>& environment) {
        Strings out;
        for (const std::string& entry : environment)
            if (entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LANG=", 0) == 0) out.push_back(entry);
        return out;
    };
    testing::LocaleScope scope("C");
    // LC_ALL overrides LANG, so adding it is enough and LANG=C can stay as it is.
    EXPECT_EQ(localeOf(GitSearch::childEnvironment(std::nullopt)), (Strings{"LANG=C", "LC_ALL=C.UTF-8"}));
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(localeOf(GitSearch::childEnvironment(std::nullopt)), (Strings{"LANG=de_DE.UTF-8"}));
    // An environment given by the caller is used unchanged, with no locale added.
    EXPECT_EQ(GitSearch::childEnvironment(GitSearch::Environment{{"A", "1"}}),
              (std::vector<std::string>{"A=1"}));
}

TEST(LocatorFiles, ReadsOnlyRegularTextFilesUpToTheLimit)
{
    TempProject project;
    project.write("exact.txt", std::string(10, 'a'));
    project.write("over.txt", std::string(11, 'a'));
    project.write("nul.txt", std::string("a\0b", 3));
    // The literal is split because the hex escape would otherwise take the b as a further digit.
    // The invalid byte is expected back as U+FFFD, which is EF BF BD in UTF-8.
    project.write("bad.txt", "a\xff"
                             "b");
    project.link("link.txt", project.path() / "exact.txt");
    auto read = [&](const char* name) {
        return LocatorFiles::readText(JSString((project.path() / name).string()), 10);
    };
    EXPECT_EQ(read("exact.txt")->utf8(), std::string(10, 'a'));
    EXPECT_FALSE(read("over.txt"));
    EXPECT_FALSE(read("nul.txt"));
    EXPECT_EQ(read("bad.txt")->utf8(), "a\xef\xbf\xbd"
                                       "b");
    // The link's target was read successfully above, so it is the link itself that is refused.
    EXPECT_FALSE(read("link.txt"));
    EXPECT_FALSE(read("missing.txt"));
    EXPECT_FALSE(LocatorFiles::readText(project.root(), 10));
}

TEST(LocatorFiles, ListsNamesInByteOrder)
{
    TempProject project;
    for (const char* name : {"a.css", "\u00c4.css", "B.css"})
        project.write(name, "x");
    // Upper case B (0x42) sorts before a (0x61), and the umlaut comes last because its first UTF-8
    // byte is 0xC3.
    EXPECT_EQ(utf8(LocatorFiles::readdir(project.root())), (Strings{"B.css", "a.css", "\u00c4.css"}));
    EXPECT_TRUE(LocatorFiles::readdir(JSString("/nonexistent/folder")).empty());
}

} // namespace
} // namespace pemblit
