#include "Cadence/FrameClock.h"
#include "Cadence/FrameClockLink.h"

#include "AppSupport/TestApplication.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QPaintEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Cadence;

namespace {

QApplication& app() { return lastingApplication("CadenceTests"); }

// A view that marks itself dirty on each tick of its window's clock.
class Animated : public QWidget {
public:
    explicit Animated(QWidget* parent) : QWidget(parent), link(this, [this](double) { ++ticks, update(); }) {}
    FrameClockLink link;
    int ticks = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class Window : public QWidget {
public:
    int paints = 0;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        painted += event->region();
    }
};

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace

// The views of a window share its clock, which runs only while one of them animates.
TEST(FrameClock, OneClockPerWindowRunningWhileSomethingAnimates) {
    app();
    QWidget first, second;
    auto* a = new QWidget(&first);
    auto* b = new QWidget(new QWidget(&first));
    auto* c = new QWidget(&second);
    FrameClock* clock = FrameClock::of(a);
    EXPECT_EQ(FrameClock::of(b), clock);
    EXPECT_EQ(FrameClock::of(&first), clock);
    EXPECT_NE(FrameClock::of(c), clock);
    EXPECT_DOUBLE_EQ(clock->interval(), 1.0 / FrameClock::refreshRate(&first));

    EXPECT_FALSE(clock->running());
    int aTicks = 0, bTicks = 0;
    clock->subscribe(a, [&](double) { ++aTicks; });
    clock->subscribe(b, [&](double) {
        ++bTicks;
        clock->unsubscribe(a); // a tick may end another's subscription
    });
    EXPECT_TRUE(clock->running());
    clock->tick(1);
    EXPECT_EQ(bTicks, 1);
    EXPECT_LE(aTicks, 1) << "a runs unless b ended it first";
    const int aAfter = aTicks;
    clock->tick(2);
    EXPECT_EQ(aTicks, aAfter);
    EXPECT_EQ(bTicks, 2);
    delete b; // leaves by itself
    EXPECT_FALSE(clock->isSubscribed(b));
    EXPECT_FALSE(clock->running());
}

// The clock ticks as often as its most demanding owner needs, in whole refreshes.
TEST(FrameClock, TicksAtTheFastestRateItsOwnersNeed) {
    app();
    QWidget window;
    QObject slow, slower, fast;
    FrameClock* clock = FrameClock::of(&window);
    const double refresh = FrameClock::refreshRate(&window);
    clock->subscribe(&slow, [](double) {}, refresh / 2);
    clock->subscribe(&slower, [](double) {}, refresh / 3);
    EXPECT_DOUBLE_EQ(clock->interval(), 2 / refresh);
    clock->subscribe(&fast, [](double) {});
    EXPECT_DOUBLE_EQ(clock->interval(), 1 / refresh);
    clock->unsubscribe(&fast);
    EXPECT_DOUBLE_EQ(clock->interval(), 2 / refresh);
    clock->subscribe(&slow, [](double) {}, refresh * 0.75); // between two refresh counts: each refresh
    EXPECT_DOUBLE_EQ(clock->interval(), 1 / refresh);
}

// All the views' updates of one tick make one paint of the window, of their rectangles only.
TEST(FrameClock, OnePaintPerFrameOfTheDirtyRectanglesOnly) {
    app();
    Window window;
    window.resize(400, 300);
    auto* left = new Animated(&window);
    left->setGeometry(10, 10, 50, 50);
    auto* right = new Animated(&window);
    right->setGeometry(300, 200, 60, 40);
    window.show();
    settle();
    window.repaint(); // whatever showing it left pending is painted now
    settle();
    window.paints = 0;
    left->paints = 0;
    window.painted = QRegion();

    left->link.setRunning(true);
    right->link.setRunning(true);
    FrameClock* clock = left->link.clock();
    ASSERT_EQ(clock, right->link.clock());
    for (int frame = 0; frame < 3; ++frame) {
        clock->tick(1 + frame / 60.0);
        settle();
    }
    EXPECT_EQ(left->ticks, 3);
    EXPECT_EQ(right->ticks, 3);
    EXPECT_EQ(window.paints, 3);
    EXPECT_EQ(left->paints, 3);
    EXPECT_EQ(window.painted, QRegion(10, 10, 50, 50) + QRegion(300, 200, 60, 40));

    left->link.setRunning(false);
    right->link.setRunning(false);
    EXPECT_FALSE(clock->running());
}

// A view moved into another window ticks with that window's clock, whether it moved itself, a
// parent of it moved, or a parent became a window of its own.
TEST(FrameClock, TheLinkFollowsItsViewIntoAnotherWindow) {
    app();
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget& view, QWidget& second)> move; // returns the view's new window
    } cases[] = {
        {"the view", [](QWidget& view, QWidget& second) { view.setParent(&second); return &second; }},
        {"a parent", [](QWidget& view, QWidget& second) { view.parentWidget()->setParent(&second); return &second; }},
        {"a parent as a window", [](QWidget& view, QWidget&) {
             QWidget* parent = view.parentWidget();
             parent->setWindowFlags(Qt::Window);
             return parent;
         }},
    };
    for (const Case& c : cases) {
        QWidget first, second;
        auto* view = new Animated(new QWidget(new QWidget(&first)));
        view->link.setRunning(true);
        FrameClock* old = view->link.clock();
        old->tick(1);
        EXPECT_EQ(view->ticks, 1) << c.name;
        QWidget* now = c.move(*view, second);
        old->tick(2);
        EXPECT_EQ(view->ticks, 1) << c.name << ": the old window's tick moves it instead";
        EXPECT_FALSE(old->running()) << c.name;
        ASSERT_EQ(view->link.clock(), FrameClock::of(now)) << c.name;
        view->link.clock()->tick(3);
        EXPECT_EQ(view->ticks, 2) << c.name;
        // Where it went, it follows moves again.
        view->setParent(&first);
        view->link.clock()->tick(4);
        EXPECT_EQ(view->link.clock(), FrameClock::of(&first)) << c.name;
    }
}

// The clocks of two windows at one refresh tick in the same wake-up of the loop, the second
// falling in with the first's frames though it started between two of them.
TEST(FrameClock, WindowsAtOneRefreshTickInOneWakeUp) {
    app();
    QWidget first, second;
    FrameClock* a = FrameClock::of(&first);
    FrameClock* b = FrameClock::of(&second);
    QObject owner, other;
    int aTicks = 0, bTicks = 0;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    guard.start(5000);
    const auto untilA = [&](int ticks) {
        while (aTicks < ticks && guard.isActive()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    };
    a->subscribe(&owner, [&](double) { ++aTicks; });
    untilA(1);
    b->subscribe(&other, [&](double) { ++bTicks; });
    // Each pass of the loop below is one wake-up: every one that ticks one clock ticks both.
    for (int frame = 2; frame <= 4; ++frame) {
        untilA(frame);
        EXPECT_EQ(bTicks, frame - 1) << frame;
    }
    EXPECT_TRUE(guard.isActive()) << "the clocks did not tick";
    a->unsubscribe(&owner);
    b->unsubscribe(&other);
}
