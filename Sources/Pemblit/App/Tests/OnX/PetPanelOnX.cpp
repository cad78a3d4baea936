#include "Pemblit/App/AppDelegate.h"
#include "Pemblit/App/Tests/DemoLaunch.h"
#include "Pemblit/RecordingShortcut/RecordingShortcut.h"
#if PEMBLIT_X_TESTS_VIEWS
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Views/PetPill.h"
#endif

#include "AppSupport/XWindows.h"
#include "AppSupport/XTestInput.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QImage>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

#include <cstdlib>

using namespace Pemblit;
using Pemblit::apptests::demoOptions;
using Pemblit::apptests::panelContentOf;
using pemblit::testsupport::TemporaryFolder;
using pemblit::testsupport::rootWindows;
using pemblit::testsupport::XTestInput;

// Set by main: whether the compositor of this run blends translucent windows with what is behind.
extern bool compositorBlends;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

Display* qtDisplay() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display(); }

// The window's frame on the root window as the X server has it.
QRect serverFrame(QWidget* window)
{
    Display* display = qtDisplay();
    XSync(display, False);
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, Window(window->winId()), &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(display, Window(window->winId()), root, 0, 0, &x, &y, &child);
    return QRect(x, y, int(width), int(height));
}

// A window of another client below everything, so a click the pet lets through lands here.
class Catcher {
public:
    Catcher()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask;
        const int screen = DefaultScreen(m_display);
        m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, unsigned(DisplayWidth(m_display, screen)),
                                 unsigned(DisplayHeight(m_display, screen)), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapWindow(m_display, m_window);
        XLowerWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~Catcher()
    {
        if (m_display) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }
    bool ready() const { return m_display != nullptr; }
    int presses()
    {
        XSync(m_display, False);
        XEvent event;
        while (XCheckWindowEvent(m_display, m_window, ButtonPressMask, &event))
            ++m_presses;
        return m_presses;
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
    int m_presses = 0;
};

// The person's page: a window of another client, managed, mapped in front and focused.
class Page {
public:
    explicit Page(QSize size = {1000, 700})
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        const int screen = DefaultScreen(m_display);
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, unsigned(size.width()),
                                       unsigned(size.height()), 0, 0, 0xFFFFFF);
        XSelectInput(m_display, m_window, StructureNotifyMask);
        XMapWindow(m_display, m_window);
        XEvent event;
        do
            XNextEvent(m_display, &event);
        while (event.type != MapNotify);
        XSync(m_display, False);
    }
    ~Page()
    {
        if (m_display) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }
    unsigned long id() const { return m_window; }
    // Until the window manager has made the page the active window.
    bool waitUntilActive()
    {
        for (int i = 0; i < 300; ++i) {
            if (rootWindows(m_display, "_NET_ACTIVE_WINDOW") == std::vector<unsigned long>{m_window})
                return true;
            QThread::msleep(10);
        }
        return false;
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

// The managed windows from bottom to top, as the window manager stacks them.
std::vector<unsigned long> stacking()
{
    Display* display = qtDisplay();
    XSync(display, False);
    return rootWindows(display, "_NET_CLIENT_LIST_STACKING");
}

// Whether `above` is stacked above `below`.
bool stackedAbove(unsigned long above, unsigned long below)
{
    const std::vector<unsigned long> order = stacking();
    const auto a = std::find(order.begin(), order.end(), above);
    const auto b = std::find(order.begin(), order.end(), below);
    return a != order.end() && b != order.end() && a > b;
}

// What the screen shows in `area`, read back from the root window (the compositor's output, the same
// as Xvfb's frame buffer). Not with xwd -root: it reads each window's own pixels, so the clear padding
// reads black and a half-transparent window opaque, though the screen shows the page through them.
QImage screenPixels(const QRect& area)
{
    Display* display = qtDisplay();
    XSync(display, False);
    QImage image(area.size(), QImage::Format_RGB32);
    if (XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), unsigned(area.width()),
                                   unsigned(area.height()), AllPlanes, ZPixmap)) {
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const unsigned long p = XGetPixel(pixels, x, y);
                image.setPixel(x, y, qRgb(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)));
            }
        XDestroyImage(pixels);
    }
    return image;
}

// The window sizes the panel was painted at.
class SizeProbe : public QObject {
public:
    std::vector<QSize> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QWidget*>(watched)->size());
        return false;
    }
};

// Counts the presses that reach the panel.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

void middleClick(XTestInput& input, QPoint at)
{
    input.moveTo(at.x(), at.y());
    input.sync();
    input.buttonDown(2);
    input.buttonUp(2);
    input.sync();
}

class PetPanelOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ::setenv("HOME", data.path().c_str(), 1);
        ::setenv("PEMBLIT_TELEMETRY", "0", 1);
    }
    // The key poll's own X connection goes while the server is still there.
    void TearDown() override { RecordingShortcut::setKeyboard(nullptr); }
    TemporaryFolder data{"pemblit-pet-x"};
};

} // namespace

TEST_F(PetPanelOnX, TheWindowGrowsToTheContentSizeAndThePaddingLetsClicksThrough)
{
    QSize content(228, 64);
    AppDelegate delegate(panelContentOf(content), demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    PetPanel* pet = delegate.pet();
    ASSERT_TRUE(waitFor([&] { return pet->windowHandle() && pet->windowHandle()->isExposed(); }));
    waitFor([] { return false; }, 300); // the manager places and stacks its windows

    const QRect before = serverFrame(pet);
    EXPECT_EQ(before.size(), QSize(256, 92));

    // Growth is one step: the panel takes the padded content's size, right and bottom kept, and
    // the content is never painted into a frame smaller than it wants.
    SizeProbe probe;
    pet->installEventFilter(&probe);
    content = QSize(320, 200);
    delegate.model().setReviewEdits(!delegate.model().reviewEdits()); // any change notice
    ASSERT_TRUE(waitFor([&] { return pet->size() == QSize(348, 228); }));
    waitFor([] { return false; }, 300);
    pet->removeEventFilter(&probe);
    EXPECT_FALSE(delegate.petSizer()->gliding());
    EXPECT_FALSE(probe.painted.empty());
    for (const QSize& painted : probe.painted)
        EXPECT_EQ(painted, QSize(348, 228)) << "painted at " << painted.width() << "×" << painted.height();
    ASSERT_TRUE(waitFor([&] { return serverFrame(pet).size() == QSize(348, 228); }))
        << "server frame " << serverFrame(pet).width() << "×" << serverFrame(pet).height();
    const QRect after = serverFrame(pet);
    EXPECT_EQ(after.x() + after.width(), before.x() + before.width());
    EXPECT_EQ(after.y() + after.height(), before.y() + before.height());

    // Pointer input: inside the content it reaches the panel, in the padding it falls through
    // (to a window of another client right below it).
    delegate.window()->hide();
    Catcher catcher;
    ASSERT_TRUE(catcher.ready());
    PressCounter counter;
    pet->installEventFilter(&counter);
    XTestInput input;
    ASSERT_TRUE(input.connected());
    waitFor([] { return false; }, 100);

    middleClick(input, after.center());
    EXPECT_TRUE(waitFor([&] { return counter.presses == 1; })) << "the content takes the click";
    EXPECT_EQ(catcher.presses(), 0);

    for (const QPoint at : {QPoint(after.x() + 5, after.center().y()), QPoint(after.center().x(), after.bottom() - 4),
                            QPoint(after.center().x(), after.y() + 6)}) {
        const int caught = catcher.presses();
        middleClick(input, at);
        EXPECT_TRUE(waitFor([&] { return catcher.presses() == caught + 1; })) << "padding at " << at.x() << "," << at.y();
    }
    EXPECT_EQ(counter.presses, 1) << "no padding click reached the panel";
    pet->removeEventFilter(&counter);
}

TEST_F(PetPanelOnX, TalkingAndDrawingLeaveThePersonsPageInFront)
{
    AppModel::Options options = demoOptions({"--demo-pen", "60"});
    AppDelegate delegate({}, std::move(options));
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    QWidget* workspace = delegate.window();
    ASSERT_TRUE(waitFor([&] { return workspace->windowHandle() && workspace->windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitFor([&] { return delegate.model().demoPenUntil().has_value(); }));
    delegate.model().setPushToTalk(false);
    waitFor([] { return false; }, 300);

    Page page;
    const unsigned long window = (unsigned long)workspace->winId();
    ASSERT_TRUE(waitFor([&] { return stackedAbove(page.id(), window); })) << "the page opens in front";
    ASSERT_TRUE(waitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));

    XTestInput input;
    ASSERT_TRUE(input.connected());
    for (int round = 0; round < 2; ++round) {
        delegate.model().setPushToTalk(true);
        waitFor([] { return false; }, 200);
        EXPECT_TRUE(stackedAbove(page.id(), window)) << "while talking, round " << round;
        // A stroke on the ink over the page.
        input.moveTo(300, 300);
        input.sync();
        input.buttonDown(1);
        for (int i = 0; i < 10; ++i) {
            input.moveTo(300 + 20 * i, 300 + 5 * i);
            input.sync();
            waitFor([] { return false; }, 15);
        }
        input.buttonUp(1);
        input.sync();
        waitFor([] { return false; }, 300);
        EXPECT_TRUE(stackedAbove(page.id(), window)) << "after drawing, round " << round;
        delegate.model().setPushToTalk(false);
        waitFor([] { return false; }, 1500);
        EXPECT_TRUE(stackedAbove(page.id(), window)) << "after talking, round " << round;
    }
}

TEST_F(PetPanelOnX, ALateLaunchActivationDoesNotPullTheWindowOverThePersonsPage)
{
    AppDelegate delegate({}, demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    // The person opens their page before the program has seen its window on screen.
    Page page;
    ASSERT_TRUE(page.waitUntilActive());
    QWidget* workspace = delegate.window();
    ASSERT_TRUE(waitFor([&] { return workspace->windowHandle() && workspace->windowHandle()->isExposed(); }));
    waitFor([] { return false; }, 500);
    EXPECT_TRUE(stackedAbove(page.id(), (unsigned long)workspace->winId()));
    EXPECT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);

    // Asked for later, the window does come to the front.
    delegate.openFromMenu();
    EXPECT_TRUE(waitFor([&] { return stackedAbove((unsigned long)workspace->winId(), page.id()); }));
    EXPECT_TRUE(waitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
}

// On a server with XInput 2 the chord is heard from its key events: no poll runs, and each press
// and release still reaches the model once, as does Escape for the pen.
TEST_F(PetPanelOnX, TheChordIsHeardFromKeyEventsWithoutAPoll)
{
    RecordingShortcut::setShortcut(TalkShortcut{});
    AppDelegate delegate({}, demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ASSERT_TRUE(waitFor([&] { return delegate.followsKeyEvents(); }));
    EXPECT_TRUE(waitFor([&] { return !delegate.polls(); }));
    int changes = 0;
    QObject::connect(&delegate.model(), &AppModel::talkHeldChanged, [&] { ++changes; });
    XTestInput input(std::getenv("DISPLAY"));
    ASSERT_TRUE(input.connected());

    input.press(XK_Alt_L);
    input.press(XK_Super_L);
    input.sync();
    EXPECT_TRUE(waitFor([&] { return delegate.model().talkHeld(); }));
    input.release(XK_Super_L);
    input.release(XK_Alt_L);
    input.sync();
    EXPECT_TRUE(waitFor([&] { return !delegate.model().talkHeld(); }));
    EXPECT_EQ(changes, 2);

    delegate.model().setPen(true);
    input.press(XK_Escape);
    input.sync();
    EXPECT_TRUE(waitFor([&] { return !delegate.model().penOn(); })) << "Escape ends the pen";
    input.release(XK_Escape);
    EXPECT_FALSE(delegate.polls());
}

#if PEMBLIT_X_TESTS_VIEWS
// The panel's padding is clear, at rest as while listening: the page behind shows there, not a
// dark rectangle round the pill; without a compositor, or under one that leaves the composing to the
// server, too, where the window is cut to its parts.
TEST_F(PetPanelOnX, ThePaddingShowsThePageBehindAtRestAndWhileListening)
{
    AppViews views;
    views.petOverlay = [](AppModel& model, QWidget* parent) -> QWidget* { return new PetOverlay(model, true, parent); };
    views.petPanelSize = [](AppModel& model, int lines) { return PetOverlay::panelSize(model, lines); };
    AppDelegate delegate(views, demoOptions());
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    delegate.model().clearDemo(); // at rest, before a request
    delegate.window()->hide();
    Page page({1280, 800});
    PetPanel* pet = delegate.pet();
    ASSERT_TRUE(waitFor([&] { return pet->windowHandle() && pet->windowHandle()->isExposed(); }));

    auto clearPadding = [&](const char* when) {
        waitFor([] { return false; }, 600); // mapped, painted and composited
        const QRect frame = serverFrame(pet);
        const QImage shown = screenPixels(frame);
        shown.save(QStringLiteral(PEMBLIT_BINARY_DIR "/pet-panel-on-x-%1.png").arg(when));
        // The outer ring of the padding, past the reach of the shadows, and the pill itself.
        const QRect pill = delegate.pet()->findChild<PetOverlay*>()->pill()->geometry();
        const std::vector<QPoint> padding = {{2, 2}, {frame.width() - 3, 2}, {2, frame.height() - 3},
                                             {frame.width() - 3, frame.height() - 3},
                                             {frame.width() - 3, pill.center().y()}, {pill.center().x(), frame.height() - 2}};
        for (const QPoint at : padding) {
            const QColor c = shown.pixelColor(at);
            EXPECT_TRUE(c.red() > 225 && c.green() > 225 && c.blue() > 225)
                << when << ": padding at " << at.x() << "," << at.y() << " is " << c.name().toStdString();
        }
        const QColor inside = shown.pixelColor(pill.topLeft() + QPoint(pill.width() / 2, 6));
        EXPECT_GT(inside.lightness(), 150) << when << ": the pill's surface is " << inside.name().toStdString();
        if (compositorBlends) {
            // Where translucency shows, the window is not cut: the soft shadow under the pill stays.
            int darkest = 255;
            for (int dy = 2; dy <= 5; ++dy)
                darkest =
                    std::min(darkest, shown.pixelColor(pill.center().x(), pill.bottom() + dy).lightness());
            EXPECT_TRUE(darkest > 150 && darkest < 235)
                << when << ": under the pill the lightness is " << darkest;
        }
    };
    clearPadding("rest");
    delegate.model().showDemoVoice(false, false);
    clearPadding("listening");
    delegate.model().clearDemo();
    clearPadding("after");
}
#endif
