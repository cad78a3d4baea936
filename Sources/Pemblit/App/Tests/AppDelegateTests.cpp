/*
 * Drives the application delegate through launch, demo mode, theming, panel geometry, menus and
 * the shortcut poll, looking at real widgets and, in two tests, at a real helper process found
 * through /proc. The fixture gives each test its own data folder. Time and keys are replaced where
 * a test must control them: held timers are run by hand, a settable clock is moved forward, and a
 * fake keyboard answers the polls. Changes that reach the widgets by way of the event loop need it
 * pumped before they are checked.
 */
#include "Pemblit/App/AppDelegate.h"
#include "Pemblit/App/Tests/DemoLaunch.h"
#include "Pemblit/RecordingShortcut/ChordTracker.h"
#include "Pemblit/RecordingShortcut/RecordingShortcut.h"
#include "Pemblit/Updates/Updates.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/TestApplication.h"

#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace Pemblit;
using Pemblit::apptests::demoOptions;
using Pemblit::apptests::panelContentOf;
using pemblit::testsupport::TemporaryFolder;
using pemblit::testsupport::pumpUntil;

namespace {

QApplication& app() { return lastingApplication("PemblitAppShellTests"); }

// Children of this process running the helper (zombies included: they are not reaped yet).
std::vector<pid_t> helperChildren()
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    // If /proc cannot be opened the loop ends at once and the result is empty.
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        // Entries that are not processes, such as "meminfo", turn into 0 and are skipped.
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        // A process may end between the listing and this read; the line then stays empty and is
        // skipped below.
        std::getline(stat, line);
        // The process name stands in parentheses and may itself contain one, so the last closing
        // parenthesis marks its end.
        const size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(PemblitHelper)") == std::string::npos)
            continue;
        // Skips the parenthesis and the space after it: from "123 (PemblitHelper) S 45 …" the
        // stream starts at "S 45", giving state S and parent 45.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid())
            found.push_back(pid);
    }
    if (proc)
        ::closedir(proc);
    return found;
}

// Keys as the poll would read them.
class FakeKeyboard : public KeyboardState {
public:
    int flags = 0;
    bool escape = false;
    // Ignores which key is asked for and reports only the modifier flags, so a test presses a
    // chord by setting one number.
    KeySample sample(std::optional<uint16_t>) override { return KeySample{flags, false, false, false, false}; }
    bool isKeyDown(uint16_t key) override { return key == AppDelegate::escapeKey && escape; }
};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets need an application object, so it is made before any test body runs.
        app();
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ::setenv("PEMBLIT_TELEMETRY", "0", 1);
        ::setenv("HOME", data.path().c_str(), 1);
    }
    // The keyboard is static state and would otherwise carry over into the next test.
    void TearDown() override { RecordingShortcut::setKeyboard(nullptr); }

    // Flattens a menu into comparable text: a separator becomes a dash, and a shortcut follows its
    // title after a space, as in "Quit Pemblit Ctrl+Q".
    static std::vector<std::string> titles(const QList<QAction*>& actions)
    {
        std::vector<std::string> out;
        for (QAction* action : actions)
            out.push_back(action->isSeparator() ? "—" : action->text().toStdString() +
                                                            (action->shortcut().isEmpty() ? "" : " " + action->shortcut().toString().toStdString()));
        return out;
    }

    TemporaryFolder data{"pemblit-app"};
};

// Covers a full launch with a real helper, from the first window to the end of the child process.
TEST_F(AppDelegateTest, LaunchOpensTheWindowAndPetAndTalksToTheRealHelper)
{
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit"};
    options.helperPath = PEMBLIT_HELPER_BINARY;
    AppDelegate delegate({}, std::move(options));
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());

    WorkspaceWindow* window = delegate.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Pemblit");
    EXPECT_EQ(window->size(), QSize(940, 710));
    EXPECT_EQ(window->minimumSize(), QSize(850, 650));
    ASSERT_NE(window->workspace(), nullptr) << "the workspace seam holds a view";

    PetPanel* pet = delegate.pet();
    ASSERT_NE(pet, nullptr);
    const Qt::WindowFlags flags = pet->windowFlags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(pet->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(pet->isVisible());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's right and bottom are the last pixel inside, so 1 is added to get the edge. The
    // content keeps 30 from the screen edge and the panel reaches 14 further, leaving 16: on a
    // 1920-wide area starting at 0 the panel ends at 1904.
    EXPECT_EQ(pet->geometry().right() + 1, available.right() + 1 - 30 + 14);
    EXPECT_EQ(pet->geometry().bottom() + 1, available.bottom() + 1 - 30 + 14);

    // No feed in this build: no updater item in either menu.
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "Pemblit");
    EXPECT_EQ(menus[1]->text(), "Edit");
    EXPECT_EQ(titles(menus[0]->menu()->actions()),
              (std::vector<std::string>{"About Pemblit", "—", "Settings… Ctrl+,", "—", "Quit Pemblit Ctrl+Q"}));
    EXPECT_EQ(titles(menus[1]->menu()->actions()),
              (std::vector<std::string>{"Undo Ctrl+Z", "Cut Ctrl+X", "Copy Ctrl+C", "Paste Ctrl+V", "Select All Ctrl+A"}));
    ASSERT_NE(delegate.updates(), nullptr);
    // The updates object exists even without a feed; only its controller is absent.
    EXPECT_EQ(delegate.updates()->controller(), nullptr);

    // The helper's own status text shows that its first state has arrived.
    EXPECT_EQ(delegate.model().state().status, PetState::initial().status);
    ASSERT_TRUE(pumpUntil([&] { return delegate.model().state().status == "Add a project to begin"; }, 10000))
        << delegate.model().state().status;
    EXPECT_EQ(helperChildren().size(), 1u);
    EXPECT_TRUE(delegate.model().localError().empty()) << delegate.model().localError();

    // Closing the window leaves everything running.
    window->close();
    // The window object survives its closing, which is why the same pointer is used after
    // reopening.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(pet->isVisible());
    delegate.reopen();
    EXPECT_TRUE(window->isVisible());

    delegate.applicationWillTerminate();
    // Zombies count as children here, so this also waits until the helper has been reaped.
    EXPECT_TRUE(pumpUntil([] { return helperChildren().empty(); }, 5000)) << "quitting ends the helper";
}

// The model's timers, kept to be run by hand.
struct HeldTimers {
    std::vector<std::pair<double, std::function<void()>>> actions;
    // The returned function holds a pointer to this object, so the timers must outlive the model
    // that uses them; the tests declare them before the delegate.
    AppModel::Scheduler scheduler()
    {
        return [this](double seconds, std::function<void()> action) { actions.emplace_back(seconds, std::move(action)); };
    }
    // Runs the actions kept for exactly this delay, so pass the very constant they were scheduled
    // with. Actions stay in the list, and a second call would run them again.
    void run(double seconds)
    {
        // Walks a copy, because an action may schedule another one and growing the list would
        // invalidate the loop's iterators.
        for (auto& [after, action] : decltype(actions)(actions))
            if (after == seconds)
                action();
    }
};

struct PaintCount : QObject {
    int paints = 0;
    // Returns false so that the window still paints; swallowing the event would stop the very
    // thing being counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// With paintFirst, launching comes in two halves: the window with its menus during the call, then
// the pet and the helper once the event loop has delivered a paint.
TEST_F(AppDelegateTest, PaintingFirstShowsTheWindowAloneAndTheRestOnceItHasPainted)
{
    HeldTimers timers;
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit"};
    options.helperPath = PEMBLIT_HELPER_BINARY;
    options.scheduler = timers.scheduler();
    AppDelegate delegate({}, std::move(options));
    ASSERT_TRUE(delegate.applicationDidFinishLaunching(AppDelegate::Launch::paintFirst));
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_TRUE(delegate.window()->isVisible());
    ASSERT_NE(delegate.window()->workspace(), nullptr);
    EXPECT_EQ(delegate.window()->menuBar()->actions().size(), 2);
    // Nothing has pumped the event loop since the call, so the second half cannot have been
    // triggered by a paint yet.
    EXPECT_FALSE(delegate.launched());
    EXPECT_EQ(delegate.pet(), nullptr);
    EXPECT_EQ(delegate.statusItem(), nullptr);
    EXPECT_TRUE(helperChildren().empty()) << "the helper starts after the first paint";

    PaintCount count;
    delegate.window()->installEventFilter(&count);
    // The held timers are not run before this point, so it is the paint and not the end of the
    // wait that completes the launch.
    ASSERT_TRUE(pumpUntil([&] { return delegate.launched(); }, 5000));
    EXPECT_GE(count.paints, 1);
    PetPanel* pet = delegate.pet();
    ASSERT_NE(pet, nullptr);
    EXPECT_TRUE(pet->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return delegate.model().state().status == "Add a project to begin"; }, 10000))
        << delegate.model().state().status;
    EXPECT_EQ(helperChildren().size(), 1u);

    // The wait's end after the paint makes nothing twice.
    timers.run(AppDelegate::paintWaitSeconds);
    // The same pointer and a single child show that the late timer did not build a second pet or
    // start a second helper.
    EXPECT_EQ(delegate.pet(), pet);
    EXPECT_EQ(helperChildren().size(), 1u);

    delegate.applicationWillTerminate();
    EXPECT_TRUE(pumpUntil([] { return helperChildren().empty(); }, 5000)) << "quitting ends the helper";
}

// The counterpart of the test above: here the paint never comes, and the timer alone must complete
// the launch.
TEST_F(AppDelegateTest, PaintingFirstGoesOnWithoutAPaintAfterItsWait)
{
    HeldTimers timers;
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit", "--demo"};
    options.scheduler = timers.scheduler();
    AppDelegate delegate({}, std::move(options));
    ASSERT_TRUE(delegate.applicationDidFinishLaunching(AppDelegate::Launch::paintFirst));
    // Hidden before any events are processed, so no paint can slip in first.
    delegate.window()->hide(); // never painted
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate.launched());
    EXPECT_EQ(delegate.pet(), nullptr);

    // Stands in for the wait running out, without the test spending that time.
    timers.run(AppDelegate::paintWaitSeconds);
    EXPECT_TRUE(delegate.launched());
    ASSERT_NE(delegate.pet(), nullptr);
    EXPECT_TRUE(delegate.pet()->isVisible());
}

TEST_F(AppDelegateTest, DemoRunsWithoutHelperOrUpdater)
{
    AppModel::Options options = demoOptions();
    // A working helper path is given on purpose: the absence of a child then comes from demo mode,
    // not from a missing binary.
    options.helperPath = PEMBLIT_HELPER_BINARY;
    AppDelegate delegate({}, std::move(options));
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_EQ(delegate.updates(), nullptr);
    for (QAction* menu : delegate.window()->menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            EXPECT_NE(item->text(), "Check for Updates…");
    EXPECT_TRUE(helperChildren().empty());
    EXPECT_TRUE(delegate.model().demoMode());
}

TEST_F(AppDelegateTest, TheWindowAndTheAppearanceFollowThePetsTheme)
{
    AppDelegate delegate({}, demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    // Reads the palette afresh at each call, since the theme replaces it between the checks.
    auto windowColour = [&] { return delegate.window()->palette().color(QPalette::Window); };

    delegate.model().setPet(Moppetry::BotAvatarType::square);
    QCoreApplication::processEvents();
    EXPECT_EQ(windowColour(), QColor(0x1C, 0x1C, 0x1E));
    // The application's own palette is checked beside the window's, because the theme has to reach
    // both.
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0xF2, 0xF2, 0xF7)) << "dark appearance";

    delegate.model().setPet(Moppetry::BotAvatarType::clover);
    QCoreApplication::processEvents();
    EXPECT_EQ(windowColour(), QColor(0xED, 0xF1, 0xF6));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0x13, 0x1A, 0x24));
}

TEST_F(AppDelegateTest, ThePetPanelGrowsWithItsContent)
{
    QSize content(180, 72);
    AppDelegate delegate(panelContentOf(content), demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    const QRect before = delegate.pet()->geometry();
    // The padding of 14 on both sides is added: 180 + 28 = 208 and 72 + 28 = 100.
    EXPECT_EQ(before.size(), QSize(208, 100));

    // Changing the variable tells the delegate nothing; the model's notice below makes it ask for
    // the size again.
    content = QSize(240, 150);
    delegate.model().setReviewEdits(!delegate.model().reviewEdits()); // any change notice
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate.petSizer()->gliding()) << "the growth is done at once";
    const QRect after = delegate.pet()->geometry();
    // 240 + 28 = 268 and 150 + 28 = 178. With the right and bottom edges fixed, the panel extends
    // 60 to the left and 78 upwards.
    EXPECT_EQ(after.size(), QSize(268, 178));
    EXPECT_EQ(after.right(), before.right());
    EXPECT_EQ(after.bottom(), before.bottom());
}

TEST_F(AppDelegateTest, ThePetTakesInputOnItsPartsOnlyAndLeavesThePaddingClear)
{
    // Content with two parts, as the overlay has its pill and cards; the host pads it.
    QPointer<QWidget> content;
    AppViews views;
    // The size is without padding, so the panel becomes 348 × 228 and the parts below are placed
    // in those padded coordinates.
    views.petPanelSize = [](AppModel&, int) { return QSize(320, 200); };
    views.petOverlay = [&](AppModel&, QWidget* parent) -> QWidget* {
        content = new QWidget(parent);
        (new QWidget(content))->setGeometry(106, 150, 228, 64); // the pill, at the bottom right
        (new QWidget(content))->setGeometry(14, 14, 320, 120);  // the cards
        return content;
    };
    AppDelegate delegate(views, demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    QCoreApplication::processEvents();
    // The pointer is null if the overlay was never built or has already been destroyed, so this
    // guards the uses that follow.
    ASSERT_TRUE(content);
    EXPECT_EQ(content->geometry(), delegate.pet()->rect()) << "the content fills the panel";
    EXPECT_EQ(content->contentsMargins(), QMargins(14, 14, 14, 14));
    // The cards end at y = 134 and the pill starts at 150, so the strip between them takes no
    // input, nor does the padding.
    EXPECT_EQ(delegate.petInputRegion(), QRegion(106, 150, 228, 64) + QRegion(14, 14, 320, 120));

    // A part that hides stops taking input; without parts the whole content does.
    const auto parts = content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    parts[1]->hide();
    EXPECT_EQ(delegate.petInputRegion(), QRegion(106, 150, 228, 64));
    parts[0]->hide();
    // With both parts hidden the region falls back to the content inside its padding, 320 × 200
    // from (14, 14), not to the whole panel.
    EXPECT_EQ(delegate.petInputRegion(), QRegion(14, 14, 320, 200));
}

TEST_F(AppDelegateTest, SettingsItemsFollowThePermissionGate)
{
    AppDelegate delegate({}, demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    std::vector<QAction*> settings;
    for (QAction* menu : delegate.window()->menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == "Settings…")
                settings.push_back(item);
    // The status menu may be absent, so its item is included only when there is one.
    if (delegate.statusMenu())
        for (QAction* item : delegate.statusMenu()->actions())
            if (item->text() == "Settings…")
                settings.push_back(item);
    // Without this an empty list would let the loops below pass without checking anything.
    ASSERT_FALSE(settings.empty());

    delegate.model().showDemoPermissions(PermissionGate{false, true}, true);
    for (QAction* item : settings)
        EXPECT_FALSE(item->isEnabled());
    // Closed first, so that a refused request can be told from one that brings the window back.
    delegate.window()->close();
    delegate.openSettingsFromMenu();
    EXPECT_FALSE(delegate.model().settingsOpen());
    EXPECT_FALSE(delegate.window()->isVisible());

    delegate.model().showDemoPermissions(PermissionGate{true, true}, false);
    for (QAction* item : settings)
        EXPECT_TRUE(item->isEnabled());
    // The identifier needs no real task; it only has to be set, so that its clearing can be seen
    // when settings open.
    delegate.model().setSelectedTaskID(std::string("some-task"));
    settings.front()->trigger();
    EXPECT_TRUE(delegate.model().settingsOpen());
    EXPECT_FALSE(delegate.model().selectedTaskID().has_value());
    EXPECT_TRUE(delegate.window()->isVisible());
}

// Polls by hand in place of a timer and counts change notices, so a held chord must give one
// notice however often it is sampled.
TEST_F(AppDelegateTest, ThePollReportsEachPressAndReleaseOnceAndEscapeEndsThePen)
{
    auto keyboard = std::make_shared<FakeKeyboard>();
    // The test keeps its own reference to the keyboard, and so can change the keys between polls.
    RecordingShortcut::setKeyboard(keyboard);
    RecordingShortcut::setShortcut(TalkShortcut{});
    AppDelegate delegate({}, demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    int changes = 0;
    QObject::connect(&delegate.model(), &AppModel::talkHeldChanged, [&] { ++changes; });

    // Polls with no key down come first, so an idle keyboard that gave a notice would show up in
    // the count.
    for (int i = 0; i < 5; ++i)
        delegate.checkHoldShortcut();
    keyboard->flags = ChordTracker::optionFlag | ChordTracker::commandFlag;
    for (int i = 0; i < 90; ++i) // three seconds of polls
        delegate.checkHoldShortcut();
    EXPECT_TRUE(delegate.model().talkHeld());
    EXPECT_EQ(changes, 1);
    keyboard->flags = 0;
    for (int i = 0; i < 30; ++i)
        delegate.checkHoldShortcut();
    EXPECT_FALSE(delegate.model().talkHeld());
    // One notice for the press and one for the release.
    EXPECT_EQ(changes, 2);

    // While a new shortcut is recorded, holding the chord starts nothing.
    RecordingShortcut::setPaused(true);
    keyboard->flags = ChordTracker::optionFlag | ChordTracker::commandFlag;
    for (int i = 0; i < 10; ++i)
        delegate.checkHoldShortcut();
    EXPECT_EQ(changes, 2);
    // The keys are released before the next poll, so the chord is never sampled while recording is
    // no longer paused.
    RecordingShortcut::setPaused(false);
    keyboard->flags = 0;

    delegate.model().setPen(true);
    ASSERT_TRUE(delegate.model().penOn());
    keyboard->escape = true;
    // One poll with the key down is enough to end the pen.
    delegate.checkHoldShortcut();
    EXPECT_FALSE(delegate.model().penOn());
}

// No key is ever pressed here: the hold comes from the demo option alone and ends by the clock.
TEST_F(AppDelegateTest, TheDemoPenHoldsTheShortcutForItsSeconds)
{
    auto keyboard = std::make_shared<FakeKeyboard>();
    RecordingShortcut::setKeyboard(keyboard);
    // The clock counts milliseconds, so the option's 2 seconds are 2000 of its units. It is
    // captured by reference, and adding to it moves time for the delegate.
    double now = 1'700'000'000'000.0;
    AppModel::Options options = demoOptions({"--demo-pen", "2"});
    options.clock = [&] { return now; };
    options.scheduler = [](double, std::function<void()>) {}; // demo timers never fire here
    AppDelegate delegate({}, std::move(options));
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());

    // The first poll starts the hold, and the later times are measured from it.
    delegate.checkHoldShortcut();
    EXPECT_TRUE(delegate.model().talkHeld());
    now += 1900;
    delegate.checkHoldShortcut();
    EXPECT_TRUE(delegate.model().talkHeld());
    // 1900 + 200 = 2100, just past the 2000 limit, while the poll at 1900 was still inside it.
    now += 200;
    delegate.checkHoldShortcut();
    EXPECT_FALSE(delegate.model().talkHeld());
}

} // namespace
