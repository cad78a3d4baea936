#include "AppSupport/SessionBus.h"
#include "AppSupport/XServer.h"
#include "AppSupport/XWindows.h"
#include "Support/FileContents.h"
#include "Support/OutputLines.h"
#include "Support/PollUntil.h"
#include "Support/ProcessTree.h"
#include "Support/SpawnWords.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QImage>

// After the test framework: X's macros (None, Bool, …) would break its templates.
#include <X11/Xlib.h>

#include "Pemblit/ScreenCapture/WindowProperty.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono;
using namespace pemblit::testsupport;

namespace {

// The program started as a person would, with an environment of the test's choosing.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& errors)
    {
        std::vector<std::string> args = {PEMBLIT_APP_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const SpawnWords argv(args);
        const SpawnWords envp(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv.front().c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    // The exit status once it ended within the limit (-1 for a signal).
    std::optional<int> wait(milliseconds limit)
    {
        if (!m_status)
            if (std::optional<int> status = waitStatusWithin(m_pid, limit))
                m_status = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// The helpers among the processes below the program.
std::vector<pid_t> helpersBelow(pid_t program)
{
    std::vector<pid_t> found;
    for (const pid_t pid : ProcessTree::descendants(program))
        if (ProcessTree::name(pid) == "PemblitHelper")
            found.push_back(pid);
    return found;
}

// How many windows of this name are mapped on the display.
int mappedCount(Display* display, const std::string& name) { return int(mappedWindowsNamed(display, name).size()); }

// Whether the window manager lists the state among the window's _NET_WM_STATE.
bool hasState(Display* display, Window window, const char* state)
{
    const std::vector<unsigned long> states = Pemblit::windowPropertyItems(
        display, window, XInternAtom(display, "_NET_WM_STATE", False), AnyPropertyType, 64);
    return std::find(states.begin(), states.end(), XInternAtom(display, state, False)) != states.end();
}

std::optional<unsigned long> desktopOf(Display* display, Window window)
{
    const std::vector<unsigned long> desktops = Pemblit::windowPropertyItems(
        display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), AnyPropertyType, 1);
    if (desktops.empty())
        return std::nullopt;
    return desktops.front() & 0xFFFFFFFFul;
}

class ProgramTest : public ::testing::Test {
protected:
    std::vector<std::string> environment(const std::string& display) const
    {
        std::vector<std::string> env = {"HOME=" + home.path(), "XDG_DATA_HOME=" + home.path() + "/data",
                                        "XDG_RUNTIME_DIR=" + home.path() + "/run", "PEMBLIT_TELEMETRY=0",
                                        "PULSE_SERVER=unix:/nonexistent", "PATH=/usr/bin:/bin",
                                        "PEMBLIT_RECORD=" + home.path() + "/transcript",
                                        "DBUS_SESSION_BUS_ADDRESS=" + (bus.running() ? bus.address() : SessionBus::none())};
        if (!display.empty()) {
            env.push_back("DISPLAY=" + display);
            env.push_back("QT_QPA_PLATFORM=xcb");
        }
        return env;
    }
    void SetUp() override { ::mkdir((home.path() + "/run").c_str(), 0700); }

    TemporaryFolder home{"pemblit-program"};
    SessionBus bus;
};

// The Icon= value of a desktop entry, empty when there is none.
std::string entryIcon(const std::string& entry)
{
    const size_t at = entry.find("\nIcon=");
    if (at == std::string::npos)
        return {};
    const size_t end = entry.find('\n', at + 1);
    return entry.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
}

TEST_F(ProgramTest, StartsWithItsWindowAndHelperAndQuitsWithBoth)
{
    XServer x({.windowManager = true});
    if (!x.running())
        GTEST_SKIP() << x.error();
    Display* display = XOpenDisplay(x.display().c_str());
    ASSERT_NE(display, nullptr);
    // The pet shows all the time, not only while talking; it is not the default one.
    home.write("data/Pemblit/settings.json", R"({"onboarded":true,"petOnlyDuringTalk":false,"pet":"ghost"})");
    ::chmod((home.path() + "/data/Pemblit").c_str(), 0700);
    ::chmod((home / "data/Pemblit/settings.json").c_str(), 0600);

    Program app({}, environment(x.display()), home / "errors");
    ASSERT_GT(app.pid(), 0);
    ASSERT_TRUE(pollUntil([&] { return mappedCount(display, "Pemblit") == 1; }, seconds(15)))
        << FileContents::read(home / "errors");
    std::vector<pid_t> helpers;
    ASSERT_TRUE(pollUntil([&] { return (helpers = helpersBelow(app.pid())).size() == 1; }, seconds(5)));
    ASSERT_TRUE(pollUntil([&] { return mappedCount(display, "Pemblit Pet") == 1; }, seconds(5)));
    // The pet is above other windows and on every desktop (the manager keeps it on "all").
    const Window pet = mappedWindowsNamed(display, "Pemblit Pet").front();
    EXPECT_TRUE(hasState(display, pet, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(pollUntil([&] { return desktopOf(display, pet) == 0xFFFFFFFFul; }, seconds(5)));

    // The program hands the helper its settings and asks for the agents; the helper answers with its state.
    EXPECT_TRUE(pollUntil([&] {
        const std::string transcript = FileContents::read(home / "transcript");
        return transcript.find(R"("k":"in","line":"{\"type\":\"setReview\")") != std::string::npos &&
               transcript.find(R"(\"type\":\"checkAgents\")") != std::string::npos &&
               transcript.find(R"("k":"out","line":"{\"type\":\"state\")") != std::string::npos;
    }, seconds(5))) << FileContents::read(home / "transcript").substr(0, 2000);

    // The pet's icon is saved for the dock; the desktop entry follows it through the tile plug-in.
    const std::string entry = home / "data/applications/Pemblit.desktop";
    EXPECT_TRUE(pollUntil([&] {
        const std::string icon = entryIcon(FileContents::read(entry));
        return icon.rfind(home / "data/Pemblit/dock-tile-", 0) == 0 && ::access(icon.c_str(), R_OK) == 0;
    }, seconds(10))) << FileContents::read(entry) << FileContents::read(home / "errors");
    EXPECT_EQ(QImage(QString::fromStdString(entryIcon(FileContents::read(entry)))).size(), QSize(512, 512));

    // A second launch with the same settings only brings the first one forward.
    Program second({}, environment(x.display()), home / "errors-second");
    EXPECT_EQ(second.wait(seconds(10)), 0);
    EXPECT_EQ(mappedCount(display, "Pemblit"), 1);

    ::kill(app.pid(), SIGTERM);
    EXPECT_EQ(app.wait(seconds(10)), 0) << FileContents::read(home / "errors");
    EXPECT_TRUE(pollUntil([&] { return ProcessTree::gone(helpers[0]); }, seconds(5))) << "the helper ends with the program";
    XCloseDisplay(display);
}

// The libraries that only later features need (text recognition, sending usage data, sound) load when
// they are first used, not with the program: their share of its start was large.
TEST_F(ProgramTest, StartsWithoutTheLibrariesOfLaterFeatures)
{
    XServer x(XServer::Options{});
    if (!x.running())
        GTEST_SKIP() << x.error();
    Program app({}, environment(x.display()), home / "errors");
    ASSERT_GT(app.pid(), 0);
    // The helper starts after the window's first paint.
    ASSERT_TRUE(pollUntil([&] { return helpersBelow(app.pid()).size() == 1; }, seconds(15)))
        << FileContents::read(home / "errors");
    const std::string maps = FileContents::read("/proc/" + std::to_string(app.pid()) + "/maps");
    ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos);
    for (const char* library : {"libtesseract", "liblept", "libcurl", "libssl", "libQt6Multimedia", "libpulse", "libQt6Network"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    ::kill(app.pid(), SIGTERM);
    EXPECT_EQ(app.wait(seconds(10)), 0) << FileContents::read(home / "errors");
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndFails)
{
    Program app({"--demo"}, environment(""), home / "errors");
    EXPECT_EQ(app.wait(seconds(10)), 1);
    const std::string errors = FileContents::read(home / "errors");
    EXPECT_NE(errors.find("display"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

} // namespace
