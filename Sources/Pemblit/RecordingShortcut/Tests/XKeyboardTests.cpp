// The poller and the shortcut recorder on a real X server, with keys held through XTest.

#include "Pemblit/RecordingShortcut/RecordingShortcut.h"
#include "Pemblit/RecordingShortcut/ShortcutRecorderFilter.h"
#include "Pemblit/RecordingShortcut/XKeyboardState.h"
#include "Pemblit/TalkShortcut/KeyboardLayout.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/XServer.h"
#include "AppSupport/XTestInput.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace Pemblit;
using pemblit::testsupport::XServer;
using pemblit::testsupport::XTestInput;
using M = TalkShortcut::Modifiers;

namespace {

// One X server for the whole program, and a Qt application on it for the recorder's key events;
// the application goes before its server.
class XEnvironment : public testing::Environment {
public:
    static inline XServer* server = nullptr;
    static inline QGuiApplication* app = nullptr;

    void SetUp() override
    {
        server = new XServer();
        if (!server->running())
            return;
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "PemblitRecordingShortcutTests";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app;
        app = nullptr;
        RecordingShortcut::setKeyboard(nullptr);
        delete server;
        server = nullptr;
    }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new XEnvironment);

class XKeyboard : public testing::Test {
protected:
    void SetUp() override
    {
        if (!XEnvironment::server->running())
            GTEST_SKIP() << XEnvironment::server->error();
        input = std::make_unique<XTestInput>(XEnvironment::server->display());
        ASSERT_TRUE(input->connected()) << "no XTest on the test's X server";
        auto keyboard = XKeyboardState::open(XEnvironment::server->display());
        ASSERT_TRUE(keyboard);
        RecordingShortcut::setKeyboard(std::move(keyboard));
    }
    void TearDown() override
    {
        input.reset(); // releases whatever is still down
        RecordingShortcut::setShortcut(TalkShortcut::defaultShortcut());
    }

    // XTest is synchronous once the server has it: no waiting on a clock.
    bool pollHeld()
    {
        input->sync();
        RecordingShortcut::poll();
        return RecordingShortcut::isHeld();
    }

    // Whether the keyboard's event source says something changed, within two seconds.
    static bool eventArrives()
    {
        const int fd = RecordingShortcut::eventSource();
        if (fd < 0)
            return false;
        for (int i = 0; i < 20; ++i) {
            if (RecordingShortcut::takeEvents())
                return true;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        return false;
    }

    bool setLayout(const std::string& arguments)
    {
        const std::string command = "setxkbmap -display " + XEnvironment::server->display() + " " + arguments;
        return std::system(command.c_str()) == 0;
    }

    std::unique_ptr<XTestInput> input;
};

} // namespace

// The server's own key events say when the chord may have changed: every press and release of
// a key or button is announced, and nothing when nothing happens.
TEST_F(XKeyboard, KeyAndButtonEventsStandInForThePoll)
{
    ASSERT_GE(RecordingShortcut::eventSource(), 0) << "the test's X server has XInput 2";
    RecordingShortcut::setShortcut(TalkShortcut::defaultShortcut());
    while (RecordingShortcut::takeEvents()) {
    }
    EXPECT_FALSE(RecordingShortcut::takeEvents());
    struct Step {
        const char* what;
        std::function<void()> act;
        bool held;
    } steps[] = {
        {"Alt down", [&] { input->press(XK_Alt_L); }, false},
        {"Super down", [&] { input->press(XK_Super_L); }, true},
        {"a button down", [&] { input->buttonDown(1); }, true},
        {"the button up", [&] { input->buttonUp(1); }, true},
        {"Super up", [&] { input->release(XK_Super_L); }, false},
        {"Alt up", [&] { input->release(XK_Alt_L); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        input->sync();
        ASSERT_TRUE(eventArrives());
        RecordingShortcut::poll();
        EXPECT_EQ(RecordingShortcut::isHeld(), step.held);
    }
}

// Each time the event loop goes to sleep the events a reply brought in are taken without reading
// the source; what still waits on the source is left to it.
TEST_F(XKeyboard, WithoutReadingOnlyWhatARepliesBroughtInIsTaken)
{
    const int fd = RecordingShortcut::eventSource();
    ASSERT_GE(fd, 0) << "the test's X server has XInput 2";
    while (RecordingShortcut::takeEvents()) {
    }
    input->press(XK_Alt_L);
    input->sync();
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1) << "the press reaches the source";
    EXPECT_FALSE(RecordingShortcut::takeEvents(false));
    RecordingShortcut::isKeyDown(53); // a reply, which reads the waiting press in with it
    EXPECT_TRUE(RecordingShortcut::takeEvents(false));
    EXPECT_FALSE(RecordingShortcut::takeEvents(false));
}

// At the moment the voice goes live the keyboard is read again: a release since the last poll
// counts at once.
TEST_F(XKeyboard, HeldNowReadsTheKeyboardNotTheLastPoll)
{
    RecordingShortcut::setShortcut(TalkShortcut::defaultShortcut());
    input->press(XK_Alt_L);
    input->press(XK_Super_L);
    ASSERT_TRUE(pollHeld());
    input->release(XK_Super_L);
    input->sync();
    EXPECT_TRUE(RecordingShortcut::isHeld()) << "as the last poll read it";
    EXPECT_FALSE(RecordingShortcut::isHeldNow());
}

// Key names come from the layout the server has now, not the one it had at the first question.
TEST_F(XKeyboard, KeyNamesFollowANewLayout)
{
    if (XServer::findProgram("setxkbmap").empty())
        GTEST_SKIP() << "setxkbmap is not installed";
    ASSERT_TRUE(setLayout("-layout us -option ''"));
    RecordingShortcut::poll();
    KeyboardLayout::layoutChanged(); // whatever an earlier test left behind
    EXPECT_EQ(TalkShortcut::character(6), "Z");
    ASSERT_TRUE(setLayout("-layout de"));
    input->sync();
    RecordingShortcut::poll(); // takes the server's keymap notice
    EXPECT_EQ(TalkShortcut::character(6), "Y");
    EXPECT_TRUE(setLayout("-layout us"));
    RecordingShortcut::poll();
    EXPECT_EQ(TalkShortcut::character(6), "Z");
}

TEST_F(XKeyboard, HeldAltAndSuperAreTheDefaultChord)
{
    RecordingShortcut::setShortcut(TalkShortcut::defaultShortcut());
    EXPECT_FALSE(pollHeld());
    ASSERT_TRUE(input->press(XK_Alt_L));
    EXPECT_FALSE(pollHeld());
    ASSERT_TRUE(input->press(XK_Super_L));
    EXPECT_TRUE(pollHeld());
    EXPECT_EQ(RecordingShortcut::current().flagsNow, ChordTracker::optionFlag | ChordTracker::commandFlag);
    // Drawing with the chord held keeps it.
    input->buttonDown(1);
    EXPECT_TRUE(pollHeld());
    input->buttonUp(1);
    input->release(XK_Super_L);
    EXPECT_FALSE(pollHeld());
    input->release(XK_Alt_L);
    EXPECT_FALSE(pollHeld());
    // The right-hand keys count the same.
    input->press(XK_Super_R);
    input->press(XK_Alt_R);
    EXPECT_TRUE(pollHeld());
}

TEST_F(XKeyboard, ChordWithAKeyAndWhatSpoilsIt)
{
    RecordingShortcut::setShortcut({M(M::control | M::shift), 49});
    input->press(XK_Control_L);
    input->press(XK_Shift_L);
    EXPECT_FALSE(pollHeld());
    input->press(XK_space);
    EXPECT_TRUE(pollHeld());
    input->tap(XK_a);
    input->press(XK_a);
    EXPECT_FALSE(pollHeld()) << "another key spoils";
    input->release(XK_a);
    EXPECT_FALSE(pollHeld()) << "until everything is released";
    input->release(XK_space);
    input->release(XK_Shift_L);
    input->release(XK_Control_L);
    EXPECT_FALSE(pollHeld());
    input->press(XK_Control_R);
    input->press(XK_Shift_R);
    input->press(XK_space);
    EXPECT_TRUE(pollHeld());
}

// The modifiers are found by their symbols, so a new keymap moves them.
TEST_F(XKeyboard, FollowsAChangedKeymap)
{
    if (XServer::findProgram("setxkbmap").empty())
        GTEST_SKIP() << "setxkbmap is not installed";
    RecordingShortcut::setShortcut({M(M::control | M::shift), std::nullopt});
    EXPECT_FALSE(pollHeld());
    ASSERT_TRUE(setLayout("-layout us -option '' -option ctrl:swapcaps")); // Control moves to caps lock
    {
        XTestInput swapped(XEnvironment::server->display()); // looks keys up in the new keymap
        ASSERT_TRUE(swapped.press(XK_Control_L));
        swapped.press(XK_Shift_L);
        swapped.sync();
        // The server's notice of the new keymap is taken with the next reading.
        RecordingShortcut::poll();
        EXPECT_TRUE(RecordingShortcut::isHeld());
    }
    EXPECT_FALSE(pollHeld());
    EXPECT_TRUE(setLayout("-layout us -option ''"));
}

TEST_F(XKeyboard, EscapeForThePenAndNoOtherKey)
{
    auto keyboard = XKeyboardState::open(XEnvironment::server->display());
    EXPECT_FALSE(RecordingShortcut::isKeyDown(53));
    input->press(XK_Escape);
    input->sync();
    EXPECT_TRUE(RecordingShortcut::isKeyDown(53));
    input->release(XK_Escape);
    input->press(XK_F5);
    input->sync();
    EXPECT_FALSE(RecordingShortcut::isKeyDown(53));
    // Keys are found by their place; the poller itself tells nobody about other keys.
    EXPECT_TRUE(keyboard->isKeyDown(96));
    EXPECT_FALSE(RecordingShortcut::isKeyDown(96));
}

TEST_F(XKeyboard, RecordsANewChordFromKeyEvents)
{
    QWindow window;
    window.setGeometry(100, 100, 300, 200);
    window.show();
    window.requestActivate();
    input->moveTo(250, 200);

    ASSERT_TRUE(pemblit::testsupport::pumpUntil([&] { return window.isExposed() && window.isActive(); }, 5000));

    struct Case {
        const char* name;
        std::vector<std::pair<unsigned long, bool>> keys; // symbol, down
        std::optional<TalkShortcut> recorded;             // none: canceled
    } cases[] = {
        {"modifiers and a key",
         {{XK_Alt_L, true}, {XK_Super_L, true}, {XK_space, true}, {XK_space, false}, {XK_Super_L, false},
          {XK_Alt_L, false}},
         TalkShortcut{M(M::option | M::command), 49}},
        {"modifiers alone",
         {{XK_Control_L, true}, {XK_Shift_L, true}, {XK_Shift_L, false}, {XK_Control_L, false}},
         TalkShortcut{M(M::control | M::shift), std::nullopt}},
        {"a function key", {{XK_F5, true}, {XK_F5, false}}, TalkShortcut{M(), 96}},
        {"Escape cancels", {{XK_Escape, true}, {XK_Escape, false}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutRecorderFilter filter;
        std::optional<TalkShortcut> recorded;
        bool canceled = false;
        int keyPressesSeen = 0;
        QObject::connect(&filter, &ShortcutRecorderFilter::recorded, [&](TalkShortcut s) { recorded = s; });
        QObject::connect(&filter, &ShortcutRecorderFilter::canceled, [&] { canceled = true; });
        // What reaches the application past the recorder.
        struct Counter : QObject {
            int* presses;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress && qobject_cast<QWindow*>(o)) {
                    int key = static_cast<QKeyEvent*>(e)->key();
                    if (key == Qt::Key_Space || key == Qt::Key_F5 || key == Qt::Key_Escape)
                        ++*presses;
                }
                return false;
            }
        } counter;
        counter.presses = &keyPressesSeen;
        window.installEventFilter(&counter);
        QCoreApplication::instance()->installEventFilter(&filter);

        for (auto [symbol, down] : c.keys)
            ASSERT_TRUE(down ? input->press(symbol) : input->release(symbol));
        input->sync();
        EXPECT_TRUE(pemblit::testsupport::pumpUntil([&] { return recorded || canceled; }, 5000));
        QCoreApplication::instance()->removeEventFilter(&filter);
        window.removeEventFilter(&counter);

        if (c.recorded)
            EXPECT_EQ(recorded, c.recorded);
        else
            EXPECT_TRUE(canceled && !recorded);
        EXPECT_EQ(keyPressesSeen, 0) << "key presses are swallowed while recording";
    }
}
