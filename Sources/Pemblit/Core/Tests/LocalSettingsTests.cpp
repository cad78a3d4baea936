#include "Pemblit/Core/LocalSettings.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Pemblit;
using pemblit::testsupport::TemporaryFolder;

namespace {

int modeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(LocalSettings, SavesPrivatelyAndRoundTrips)
{
    TemporaryFolder root;
    std::string folder = root / "deep/Pemblit";
    LocalSettings settings(folder);
    SavedSettings s;
    s.pet = "ghost";
    s.petOnlyDuringTalk = false;
    s.pushToTalk = TalkShortcut{TalkShortcut::Modifiers(TalkShortcut::Modifiers::control), 96};
    settings.save(s);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(root / "deep"), 0700);
    EXPECT_EQ(modeOf(settings.filePath()), 0600);
    EXPECT_EQ(settings.load(), s);
    EXPECT_EQ(root.names().size(), 1u);

    ::chmod(folder.c_str(), 0755);
    ::chmod(settings.filePath().c_str(), 0644);
    settings.save(s);
    EXPECT_EQ(modeOf(folder), 0700) << "tightened even when it was wider";
    EXPECT_EQ(modeOf(settings.filePath()), 0600);
}

TEST(LocalSettings, FileRules)
{
    TemporaryFolder folder;
    LocalSettings settings(folder.path());
    folder.write("settings.json", R"({"reviewEdits":null,"other":1,"pushToTalk":7,"theme":"dusk","apiKey":"k"})");
    SavedSettings loaded = settings.load();
    EXPECT_FALSE(loaded.reviewEdits);
    EXPECT_EQ(loaded.pushToTalk, TalkShortcut::defaultShortcut()) << "an unreadable shortcut is the default one";
    loaded.pushToTalk.reset();
    settings.save(loaded);
    EXPECT_EQ(folder.read("settings.json"), R"({"apiKey":"k","theme":"dusk"})");
}

TEST(LocalSettings, UnreadableFileIsKeptAside)
{
    TemporaryFolder folder;
    LocalSettings settings(folder.path());
    const std::string original = R"({"reviewEdits":"yes","pet":"cat","onboarded":true})";
    folder.write("settings.json", original);
    std::optional<std::string> kept;
    try {
        settings.load();
        ADD_FAILURE() << "a wrongly typed value must not load";
    } catch (const SettingsError& e) {
        kept = e.keptAs;
    }
    ASSERT_TRUE(kept && !kept->empty());
    EXPECT_EQ(folder.read("settings.json"), original) << "loading leaves the file untouched";
    EXPECT_EQ(modeOf(*kept), 0600);

    // This run's values replace the file, but what it held survives beside it.
    SavedSettings now;
    now.petOnlyDuringTalk = true;
    settings.save(now);
    EXPECT_EQ(folder.read(kept->substr(folder.path().size() + 1)), original);
}

TEST(LocalSettings, OneTimeImport)
{
    {
        TemporaryFolder folder;
        folder.write("session.json", R"({"version":3,"config":{"cwd":"/Projects/site","agent":"codex"},"tasks":[]})");
        SavedSettings s = LocalSettings(folder.path()).load();
        EXPECT_EQ(s.project, (ProjectConfig{"/Projects/site", ""}));
        EXPECT_FALSE(s.pet);
        EXPECT_EQ(folder.read("settings.json"), R"({"project":{"cwd":"/Projects/site","codingModel":""}})");
        EXPECT_EQ(modeOf(folder / "settings.json"), 0600);
    }
    for (const char* session : {R"({"tasks":[]})", R"({"config":{"cwd":""}})", R"({"config":{"cwd":5}})", "not json"}) {
        TemporaryFolder folder;
        folder.write("session.json", session);
        EXPECT_EQ(LocalSettings(folder.path()).load(), SavedSettings{}) << session;
        EXPECT_FALSE(exists(folder / "settings.json")) << session;
    }
    TemporaryFolder empty;
    EXPECT_EQ(LocalSettings(empty / "missing").load(), SavedSettings{});
}
