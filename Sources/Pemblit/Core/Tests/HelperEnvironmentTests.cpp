/*
 * Checks how the PATH handed to helper programs is built from a home folder, an old environment
 * and a test for executable files. The string rules are tried on plain text, and the rest runs
 * against throwaway home folders, so the expected paths start at a known root. Folder lists, node
 * candidates and the composed PATH are compared by position, because the order decides which
 * program is found first.
 */
#include "Pemblit/Core/HelperEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using Pemblit::HelperEnvironment;

TEST(HelperEnvironment, NpmPrefix)
{
    const std::string home = "/home/me";
    struct Case {
        const char* npmrc;
        std::optional<std::string> folder;
    };
    // The last prefix line wins, the key is matched in lower case only, and blanks and a carriage
    // return around key and value are trimmed. The value starts after the first equals sign, so
    // "/a=b" stays whole.
    const Case cases[] = {
        {"prefix=~/first\nprefix=/opt/second\n", "/opt/second/bin"},
        {"PREFIX=/opt/caps\n", std::nullopt},
        {"  prefix = ~/spaced \r\n", "/home/me/spaced/bin"},
        {"prefix=\n", std::nullopt},
        {"registry=https://x\nprefix=/a=b\n", "/a=b/bin"},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelperEnvironment::npmFolder(c.npmrc, home), c.folder) << c.npmrc;
}

TEST(HelperEnvironment, PathAndKey)
{
    pemblit::testsupport::TemporaryFolder home;
    home.write(".npmrc", "prefix=~/npm\n");
    // Rejecting every file keeps a node installed on the test machine from putting its folder
    // ahead of ~/.local/bin.
    auto never = [](const std::string&) { return false; };

    HelperEnvironment::Environment env = HelperEnvironment::compose(
        {{"PATH", "/usr/bin:/sbin"}, {"OPENAI_API_KEY", "sk-secret"}, {"LANG", "C"}}, home.path(), never);
    EXPECT_FALSE(env.count("OPENAI_API_KEY"));
    EXPECT_EQ(env["LANG"], "C");
    const std::string& path = env["PATH"];
    EXPECT_EQ(path.rfind(home.path() + "/.local/bin:", 0), 0u) << path;
    EXPECT_NE(path.find(":" + home.path() + "/npm/bin:"), std::string::npos);
    EXPECT_NE(path.find(":/usr/bin:/bin:/usr/bin:/sbin"), std::string::npos) << "appended even when repeated";
    EXPECT_EQ(std::count(path.begin(), path.end(), ':') >= 12, true);

    env = HelperEnvironment::compose({}, home.path(), never);
    EXPECT_EQ(env["PATH"].back(), ':') << "no old PATH leaves a trailing separator";
}

TEST(HelperEnvironment, AnNpmrcThatIsAFifoOrADeviceIsSkippedWithoutWaiting)
{
    for (const bool fifo : {true, false}) {
        pemblit::testsupport::TemporaryFolder home;
        const std::string npmrc = home / ".npmrc";
        ASSERT_EQ(fifo ? ::mkfifo(npmrc.c_str(), 0600) : ::symlink("/dev/zero", npmrc.c_str()), 0);
        // The call runs on its own thread so that the wait for it can be bounded.
        std::future<std::vector<std::string>> folders =
            std::async(std::launch::async, [&] { return HelperEnvironment::agentFolders(home.path()); });
        const bool ended = folders.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // The future's destructor waits for its thread, so a reader stuck on the FIFO must be
        // released before the assertion below returns.
        if (!ended && fifo)
            ::close(::open(npmrc.c_str(), O_WRONLY | O_NONBLOCK)); // lets the reader go
        ASSERT_TRUE(ended) << (fifo ? "FIFO" : "/dev/zero") << ": the read waited";
        const std::vector<std::string> got = folders.get();
        ::unlink(npmrc.c_str());
        EXPECT_EQ(got, HelperEnvironment::agentFolders(home.path())) << "as without the file";
    }
}

TEST(HelperEnvironment, NewestNodeFirst)
{
    pemblit::testsupport::TemporaryFolder home;
    for (const char* v : {"v9.11.2", "v10.1.0", "v10.12.0"})
        home.write(std::string(".nvm/versions/node/") + v + "/bin/node", "#!/bin/sh\n", true);
    // Versions are compared as numbers: as text, v9.11.2 would come before v10.12.0. Five other
    // candidates precede them, hence index 5.
    std::vector<std::string> candidates = HelperEnvironment::nodeCandidates(home.path());
    ASSERT_GE(candidates.size(), 8u);
    EXPECT_EQ(candidates[5], home.path() + "/.nvm/versions/node/v10.12.0/bin/node");
    EXPECT_EQ(candidates[7], home.path() + "/.nvm/versions/node/v9.11.2/bin/node");

    // Limits the search to the temporary home, since earlier candidates may exist on the machine.
    auto onlyOurs = [&](const std::string& p) {
        return p.rfind(home.path(), 0) == 0 && HelperEnvironment::isExecutableFile(p);
    };
    EXPECT_EQ(HelperEnvironment::nodeFolder(home.path(), onlyOurs), home.path() + "/.nvm/versions/node/v10.12.0/bin");
    std::string path = HelperEnvironment::compose({{"PATH", "/x"}}, home.path(), onlyOurs)["PATH"];
    EXPECT_EQ(path.rfind(home.path() + "/.nvm/versions/node/v10.12.0/bin:" + home.path() + "/.local/bin:", 0), 0u);
}
