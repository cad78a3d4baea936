/*
 * Checks that settings survive a save and a load, that their file and folders stay private, and
 * what happens when the file is damaged, of the wrong kind or absent. Each test works in its own
 * temporary folder, writes raw JSON where a particular input matters, and then compares the loaded
 * values, file modes or exact file text. Reads that could block run on another thread with a time
 * limit.
 */
#include "Pemblit/Core/LocalSettings.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <unistd.h>

#include <sys/stat.h>

using namespace Pemblit;
using pemblit::testsupport::FileContents;
using pemblit::testsupport::TemporaryFolder;
using Pemblit::testing::CapturedWarnings;

namespace {

// Relies on the mode being negative when there is no file at the path.
bool exists(const std::string& path) { return FileContents::mode(path) >= 0; }

// Settings two folders below a fresh root, so the modes of the folders it makes can be read.
class LocalSettingsFolder : public ::testing::Test {
protected:
    // The order of these members matters: folder is built from root, and settings from folder.
    TemporaryFolder root;
    std::string folder = root / "deep/Pemblit";
    LocalSettings settings{folder};

    // What a wider umask, or another program, leaves behind.
    void widen()
    {
        ::chmod(folder.c_str(), 0755);
        ::chmod(settings.filePath().c_str(), 0644);
    }
};

} // namespace

TEST_F(LocalSettingsFolder, SavesPrivatelyAndRoundTrips)
{
    SavedSettings s;
    s.pet = "ghost";
    s.petOnlyDuringTalk = false;
    s.pushToTalk = TalkShortcut{TalkShortcut::Modifiers(TalkShortcut::Modifiers::control), 96};
    settings.save(s);
    EXPECT_EQ(FileContents::mode(folder), 0700);
    EXPECT_EQ(FileContents::mode(root / "deep"), 0700);
    EXPECT_EQ(FileContents::mode(settings.filePath()), 0600);
    EXPECT_EQ(settings.load(), s);
    // The root holds only the "deep" folder, so saving left nothing beside it.
    EXPECT_EQ(root.names().size(), 1u);

    widen();
    settings.save(s);
    EXPECT_EQ(FileContents::mode(folder), 0700) << "tightened even when it was wider";
    EXPECT_EQ(FileContents::mode(settings.filePath()), 0600);
}

TEST(LocalSettings, FileRules)
{
    TemporaryFolder folder;
    LocalSettings settings(folder.path());
    // One member each of null, unknown name and wrong type, next to two good strings.
    folder.write("settings.json", R"({"reviewEdits":null,"other":1,"pushToTalk":7,"theme":"dusk","apiKey":"k"})");
    SavedSettings loaded = settings.load();
    EXPECT_FALSE(loaded.reviewEdits);
    EXPECT_EQ(loaded.pushToTalk, TalkShortcut::defaultShortcut()) << "an unreadable shortcut is the default one";
    // An empty shortcut is left out when saving, which keeps the expected text below to the two
    // strings.
    loaded.pushToTalk.reset();
    settings.save(loaded);
    // The null and the unknown member are not written back, and the keys come out in alphabetical
    // order.
    EXPECT_EQ(folder.read("settings.json"), R"({"apiKey":"k","theme":"dusk"})");
}

TEST(LocalSettings, WrongTypedMemberReadsAsAbsent)
{
    TemporaryFolder folder;
    LocalSettings settings(folder.path());
    folder.write("settings.json", R"({"theme":5,"reviewEdits":"yes","project":[],"pet":"cat","shareUsage":1,)"
                                  R"("petOnlyDuringTalk":false,"onboarded":true})");
    // A default-constructed value stands for absent members, so theme, reviewEdits and project
    // must come out as if they were not in the file. One bad member does not spoil the good ones
    // after it.
    SavedSettings expected;
    expected.pet = "cat";
    expected.shareUsage = false; // sharing is on only when the file says so
    expected.petOnlyDuringTalk = false;
    expected.onboarded = true;
    EXPECT_EQ(settings.load(), expected);
}

TEST(LocalSettings, UnreadableFileIsKeptAsideOnce)
{
    TemporaryFolder folder;
    LocalSettings settings(folder.path());
    // Loads once and returns the path of the copy named in the error, or an empty string when
    // there was no error or no copy.
    auto keptAfterLoad = [&]() -> std::string {
        try {
            settings.load();
            ADD_FAILURE() << "an unreadable file must not load";
        } catch (const SettingsError& e) {
            return e.keptAs.value_or("");
        }
        return {};
    };
    // The JSON stops after a comma with no closing brace, so it cannot be parsed.
    const std::string original = R"({"reviewEdits":false,"pet":"cat",)";
    folder.write("settings.json", original);
    std::string kept = keptAfterLoad();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(folder.read("settings.json"), original) << "loading leaves the file untouched";
    EXPECT_EQ(FileContents::mode(kept), 0600);
    EXPECT_EQ(keptAfterLoad(), kept) << "the same content is kept once, however often it is loaded";
    EXPECT_EQ(keptAfterLoad(), kept);
    // The two names are settings.json and its single copy, even after three loads.
    EXPECT_EQ(folder.names().size(), 2u);

    // Larger than any settings file: unreadable, and kept whole.
    const std::string large(3 << 20, ' ');
    // 3 << 20 is 3145728 bytes of blanks.
    folder.write("settings.json", large);
    std::string keptLarge = keptAfterLoad();
    ASSERT_FALSE(keptLarge.empty());
    EXPECT_NE(keptLarge, kept) << "another content gets its own copy";
    // The copy's path is absolute while read takes a name within the folder, so the folder and its
    // slash are cut off.
    EXPECT_EQ(folder.read(keptLarge.substr(folder.path().size() + 1)), large);

    // This run's values replace the file, but what it held survives beside it.
    SavedSettings now;
    now.petOnlyDuringTalk = true;
    settings.save(now);
    EXPECT_EQ(folder.read(kept.substr(folder.path().size() + 1)), original);
}

TEST_F(LocalSettingsFolder, LoadMakesTheFilePrivate)
{
    SavedSettings s;
    s.apiKey = "sk-secret";
    settings.save(s);
    widen();
    {
        // The inner block ends this capture before the second load, so that each log holds the
        // warnings of one load.
        CapturedWarnings log;
        EXPECT_EQ(settings.load(), s);
        EXPECT_EQ(FileContents::mode(folder), 0700);
        EXPECT_EQ(FileContents::mode(settings.filePath()), 0600);
        // Folder and file were both too wide, yet one warning covers them.
        EXPECT_EQ(log.containing("could be read by others").size(), 1u);
    }
    CapturedWarnings log;
    settings.load();
    EXPECT_TRUE(log.messages.empty()) << "said only when they were wider";
}

TEST(LocalSettings, FifoInPlaceOfTheFileIsRefused)
{
    TemporaryFolder folder;
    LocalSettings settings(folder.path());
    ASSERT_EQ(::mkfifo(settings.filePath().c_str(), 0600), 0);
    // Opening a FIFO for reading can wait for a writer, so the load runs on its own thread and
    // hands back its outcome as text.
    auto loading = std::async(std::launch::async, [&] {
        try {
            settings.load();
            return std::string("loaded");
        } catch (const SettingsError& e) {
            return std::string(e.what());
        }
    });
    // The future's destructor waits for the load, so a stuck reader must be released before FAIL
    // returns.
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the stuck read go before failing.
        int writer = ::open(settings.filePath().c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        FAIL() << "load waited on the FIFO";
    }
    EXPECT_NE(loading.get().find("not a regular file"), std::string::npos);
    EXPECT_EQ(folder.names().size(), 1u) << "nothing kept aside";
}

TEST(LocalSettings, OneTimeImport)
{
    {
        TemporaryFolder folder;
        // With no settings.json present, the project folder is taken from config.cwd in
        // session.json. The agent and the other members are not carried over, and the result is
        // saved at once.
        folder.write("session.json", R"({"version":3,"config":{"cwd":"/Projects/site","agent":"codex"},"tasks":[]})");
        SavedSettings s = LocalSettings(folder.path()).load();
        EXPECT_EQ(s.project, (ProjectConfig{"/Projects/site", ""}));
        EXPECT_FALSE(s.pet);
        EXPECT_EQ(folder.read("settings.json"), R"({"project":{"cwd":"/Projects/site","codingModel":""}})");
        EXPECT_EQ(FileContents::mode(folder / "settings.json"), 0600);
    }
    // No config, an empty folder, a folder of the wrong type and text that is not JSON all give
    // plain defaults. No settings file is written, since there was nothing to import.
    for (const char* session : {R"({"tasks":[]})", R"({"config":{"cwd":""}})", R"({"config":{"cwd":5}})", "not json"}) {
        TemporaryFolder folder;
        folder.write("session.json", session);
        EXPECT_EQ(LocalSettings(folder.path()).load(), SavedSettings{}) << session;
        EXPECT_FALSE(exists(folder / "settings.json")) << session;
    }
    // The settings folder itself does not exist here, which counts as having no settings and is
    // not an error.
    TemporaryFolder empty;
    EXPECT_EQ(LocalSettings(empty / "missing").load(), SavedSettings{});
}
