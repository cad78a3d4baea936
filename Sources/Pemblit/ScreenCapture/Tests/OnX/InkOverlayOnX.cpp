/*
 * Runs the ink overlay on a live X display and checks the strokes it records, the pixels on the
 * screen, the clicks that reach a window below and its timer. Three of the tests send pointer
 * input through XTestInput, using drag for the strokes; the timer test calls the overlay directly
 * under a clock of its own. After input the tests pump the event loop, since the overlay only sees
 * the events once they are delivered.
 */
#include "Pemblit/Ink/InkOverlay.h"
#include "Pemblit/Ink/InkPanel.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/XTestInput.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace Pemblit;
using pemblit::testsupport::XTestInput;
using pemblit::testsupport::pumpFor;
using pemblit::testsupport::pumpUntil;

namespace {

void drag(XTestInput& x, QPoint from, QPoint to)
{
    x.moveTo(from.x(), from.y());
    x.sync();
    pumpFor(30);
    x.buttonDown();
    x.sync();
    pumpFor(30);
    // Twenty small moves, each synced and pumped, give the overlay a chance to see a path instead
    // of one jump. From (200,200) to (500,260) the first step lands on (215,203).
    for (int i = 1; i <= 20; ++i) {
        const QPoint p = from + (to - from) * i / 20;
        x.moveTo(p.x(), p.y());
        x.sync();
        pumpFor(8);
    }
    x.buttonUp();
    x.sync();
}

// Counts clearly red pixels. QRect's bottom and right are inclusive, so a 20 × 20 area has exactly
// 400 candidates.
int redPixels(const QImage& image, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

} // namespace

TEST(InkOverlayOnX, DraggingWithTheChordDrawsAStrokeAndRedInk)
{
    XTestInput x;
    ASSERT_TRUE(x.connected());
    InkOverlay overlay;
    std::vector<std::vector<InkStroke>> marks;
    overlay.onMarkEnded = [&](const std::vector<InkStroke>& m) { marks.push_back(m); };
    overlay.setPen(QStringLiteral("r1"));
    ASSERT_EQ(overlay.windows().size(), QGuiApplication::screens().size());
    ASSERT_TRUE(pumpUntil([&] { return overlay.windows()[0]->isVisible(); }));
    pumpFor(100);

    // Without Alt and Super nothing is drawn.
    drag(x, {100, 500}, {300, 520});
    pumpFor(50);
    EXPECT_TRUE(overlay.book.strokes.empty());

    ASSERT_TRUE(x.press(XK_Alt_L));
    ASSERT_TRUE(x.press(XK_Super_L));
    drag(x, {200, 200}, {500, 260});
    x.release(XK_Super_L);
    x.release(XK_Alt_L);
    x.sync();
    ASSERT_TRUE(pumpUntil([&] { return !overlay.book.strokes.empty() && overlay.book.strokes[0].endedAt; }));
    const InkStroke& s = overlay.book.strokes[0];
    EXPECT_EQ(s.request, "r1");
    // The drag sends 20 moves; asking for more than 10 points leaves room for some of them to be
    // merged.
    EXPECT_GT(s.points.size(), 10u);
    EXPECT_NEAR(s.points.front().x(), 200, 2);
    EXPECT_NEAR(s.points.back().x(), 500, 2);
    pumpFor(150);
    const QImage root = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    root.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ink-on-x.png"));
    // The stroke climbs 60 over 300, so at x = 340 to 359 it runs at about y = 228 to 232, inside
    // this square. The square below, at y = 400, lies away from both drags.
    EXPECT_GT(redPixels(root, QRect(340, 220, 20, 20)), 20);
    EXPECT_EQ(redPixels(root, QRect(340, 400, 20, 20)), 0);

    // The mark goes out once a second has passed without more ink.
    overlay.clock = [] { return 4e12; };
    overlay.release();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0][0].id, s.id);
}

TEST(InkOverlayOnX, WithThePenOffClicksPassThroughTheInk)
{
    XTestInput x;
    QPushButton below(QStringLiteral("below"));
    // Without the window manager the button stays exactly where it is put, covering x 150 to 549
    // and y 150 to 349, so the drag at y = 250 crosses it.
    below.setWindowFlag(Qt::X11BypassWindowManagerHint);
    below.setGeometry(150, 150, 400, 200);
    int clicks = 0;
    QObject::connect(&below, &QPushButton::clicked, [&] { ++clicks; });
    below.show();
    ASSERT_TRUE(pumpUntil([&] { return below.isVisible(); }));

    InkOverlay overlay;
    overlay.setPen(InkBook::continuous); // the free pen draws without modifiers
    pumpFor(100);
    drag(x, {200, 250}, {450, 250});
    ASSERT_TRUE(pumpUntil([&] { return overlay.book.strokes.size() == 1 && overlay.book.strokes[0].endedAt; }));
    EXPECT_EQ(clicks, 0); // the panel took the pointer while the pen was on
    overlay.setPen(std::nullopt);
    ASSERT_FALSE(overlay.book.strokes.empty());
    ASSERT_TRUE(overlay.windows()[0]->isVisible()); // ink still shown
    pumpFor(100);
    // This point lies on the stroke just drawn, so the click has to pass through the ink itself
    // and not just beside it.
    x.moveTo(300, 250);
    x.sync();
    pumpFor(30);
    x.buttonDown();
    x.sync();
    pumpFor(30);
    x.buttonUp();
    x.sync();
    EXPECT_TRUE(pumpUntil([&] { return clicks == 1; }));
}

TEST(InkOverlayOnX, TimerRunsOnlyWhileInkExists)
{
    InkOverlay overlay;
    // The overlay reads this variable through its clock, so the test moves time on without
    // waiting.
    double now = 1e12;
    overlay.clock = [&] { return now; };
    overlay.setPen(QStringLiteral("r2"));
    EXPECT_FALSE(overlay.timerRunning());
    overlay.begin({100, 100}, overlay.windows()[0]->displayID(), overlay.windows()[0]->display());
    overlay.extend({160, 100});
    EXPECT_FALSE(overlay.timerRunning()); // beginning a stroke does not start it
    now += 100;
    overlay.finish();
    EXPECT_TRUE(overlay.timerRunning());
    overlay.setPen(std::nullopt);
    now += 1500;
    overlay.release();
    // Takes the stroke through release, capture and settling; 1000 later on the test's clock a
    // single tick empties the book, stops the timer and hides the window.
    overlay.captured(overlay.book.strokes, QRectF(90, 80, 18, 18));
    overlay.book.settle(QStringLiteral("r2"), true, now);
    now += 1000;
    overlay.tick();
    EXPECT_TRUE(overlay.book.strokes.empty());
    EXPECT_FALSE(overlay.timerRunning());
    EXPECT_FALSE(overlay.windows()[0]->isVisible());
}

// While the pen is on, the screen under the ink stays live: a window below keeps repainting (without a
// compositor the panel is shaped to its ink), the ink shows, and presses beside the ink still draw.
TEST(InkOverlayOnX, WithThePenOnTheWindowsBelowStayLive)
{
    XTestInput x;
    ASSERT_TRUE(x.connected());
    QWidget below(nullptr, Qt::X11BypassWindowManagerHint);
    below.setGeometry(100, 100, 500, 300);
    below.setAutoFillBackground(true);
    auto paint = [&](QColor c) {
        QPalette p = below.palette();
        p.setColor(QPalette::Window, c);
        below.setPalette(p);
        below.repaint();
    };
    // Blue first, so that green found later can only come from a repaint made while the ink was
    // showing.
    paint(QColor(0, 0, 255));
    below.show();
    ASSERT_TRUE(pumpUntil([&] { return below.isVisible(); }));
    pumpFor(100);

    InkOverlay overlay;
    overlay.setPen(InkBook::continuous);
    pumpFor(150);
    drag(x, {150, 150}, {350, 170}); // the press lands where no ink is yet
    ASSERT_TRUE(pumpUntil([&] { return overlay.book.strokes.size() == 1 && overlay.book.strokes[0].endedAt; }));
    // Called directly because drag ends by releasing the button, and this stroke must still be
    // open when the screen is grabbed.
    overlay.begin({400, 300}, overlay.windows()[0]->displayID(), overlay.windows()[0]->display());
    overlay.extend({450, 320}); // and one still being drawn
    paint(QColor(0, 200, 0));
    pumpFor(150);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    screen.save(QStringLiteral(PEMBLIT_BINARY_DIR "/ink-live-below.png"));
    // Inside the window below but off both strokes: the first ends at x = 350 and the second
    // starts at y = 300.
    const QColor live = screen.pixelColor(500, 150);
    EXPECT_GT(live.green(), 150) << "the window below shows its new colour";
    EXPECT_LT(live.blue(), 60);
    // At x = 240 to 259 the first stroke runs at about y = 159 to 161; at x = 415 to 434 the
    // second runs at about y = 306 to 314. Both lie inside their areas.
    EXPECT_GT(redPixels(screen, QRect(240, 150, 20, 30)), 20); // the finished stroke
    EXPECT_GT(redPixels(screen, QRect(415, 300, 20, 20)), 10); // the one in progress
    overlay.finish();
    overlay.setPen(std::nullopt);
}
