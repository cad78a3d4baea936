/*
 * Exercises the avatar widget, the stage that draws several avatars, and the pointer tracker,
 * using real Qt widgets and hand-made mouse events. Settings go into a widget, and the tests read
 * the result from its model, its geometry or its grabbed pixels. A widget is live while it is
 * shown, unstaged and allowed to move; on a stage the drawing passes to the stage. The pointer and
 * the clock are shared by the whole process, so a test that touches them depends on earlier tests
 * leaving no location or subscriber behind.
 */
#include "Moppetry/BotAvatar.h"
#include "Moppetry/BotAvatarClock.h"
#include "Moppetry/BotAvatarModel.h"
#include "Moppetry/BotAvatarPointer.h"
#include "Moppetry/BotAvatarPointerTracker.h"
#include "Moppetry/BotAvatarStage.h"

#include "TestApp.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Moppetry;

namespace {

// Builds events the way Qt reports them: a move names no button as its cause but has the left one
// held, while a release names the left button and holds none. sendEvent delivers before it
// returns, so the event can live on the stack and callers can check effects at once.
void mouse(QWidget& w, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

// Aims at the middle of the avatar's square, not of the widget, since the two differ vertically.
void tap(BotAvatar& avatar) {
    const QPoint centre = avatar.square().center();
    mouse(avatar, QEvent::MouseButtonPress, centre);
    mouse(avatar, QEvent::MouseButtonRelease, centre);
}

// The fixed seed makes the random motion the same on each run.
BotAvatarSettings flatSettings() {
    BotAvatarSettings s;
    s.shading = BotAvatarShading::flat;
    s.seed = 0.5;
    return s;
}

} // namespace

TEST(BotAvatarView, DefaultsLayOutASquareUnderALargerCanvas) {
    MoppetryTests::testApp();
    BotAvatar avatar;
    EXPECT_EQ(avatar.label(), "Clover bot, idle");
    EXPECT_EQ(avatar.accessibleName(), "Clover bot, idle");
    // The canvas is 1.5 times the default size of 64. The square sits 16 in from each side, with
    // 22 above it and 10 below.
    EXPECT_EQ(avatar.size(), QSize(96, 96));
    EXPECT_EQ(avatar.square(), QRect(16, 22, 64, 64)); // centred, raised by 0.1 x size
    avatar.moveSquareTo(QPoint(100, 100));
    // The widget lands up and left of the requested point by the square's own offset: 100 - 16 =
    // 84 and 100 - 22 = 78.
    EXPECT_EQ(avatar.pos(), QPoint(84, 78));

    BotAvatarSettings s;
    s.state = BotAvatarState::sleeping;
    s.type = BotAvatarType::cat;
    EXPECT_EQ(BotAvatar(s).label(), "Cat bot, sleeping");

    // A device ratio of 3 is cut to a scale of 2.
    EXPECT_EQ(BotAvatarProps::from(s, BotAvatarColorScheme::light, 3, false).scale, 2);
    EXPECT_EQ(BotAvatarProps::from(s, BotAvatarColorScheme::light, 3, false).theme, BotAvatarColorScheme::light);
    s.theme = BotAvatarColorScheme::dark;
    // A theme set in the settings wins over the scheme passed in, which counts only while the
    // setting is absent.
    EXPECT_EQ(BotAvatarProps::from(s, BotAvatarColorScheme::light, 1, false).theme, BotAvatarColorScheme::dark);
}

TEST(BotAvatarView, StillAvatarsRunNothingAndPausedOnesIgnoreTaps) {
    MoppetryTests::testApp();
    struct Case {
        const char* name;
        void (*change)(BotAvatarSettings&, BotAvatar&);
    } cases[] = {
        {"paused", [](BotAvatarSettings& s, BotAvatar&) { s.paused = true; }},
        {"speed 0", [](BotAvatarSettings& s, BotAvatar&) { s.speed = 0; }},
        {"negative speed", [](BotAvatarSettings& s, BotAvatar&) { s.speed = -2; }},
        {"reduce motion", [](BotAvatarSettings&, BotAvatar& a) { a.setReduceMotion(true); }},
    };
    for (const Case& c : cases) {
        BotAvatarSettings s = flatSettings();
        BotAvatar avatar;
        // A case may alter the settings or the widget itself, so it runs before setSettings, and
        // both are in place when the avatar is first shown.
        c.change(s, avatar);
        avatar.setSettings(s);
        avatar.show();
        EXPECT_FALSE(avatar.isLive()) << c.name;
        EXPECT_FALSE(avatar.model().running) << c.name;
        // A still avatar must yet paint a frame when asked.
        EXPECT_FALSE(avatar.grab().isNull());
        tap(avatar);
        // Only a paused avatar ignores taps; the others take the poke but stay still.
        EXPECT_EQ(avatar.model().sim.jumping(), std::string(c.name) != "paused") << c.name;
    }
}

TEST(BotAvatarView, PaintsTheFrameItsDrawingMakes) {
    // The widget draws its frame off the main thread and composites it; the pixels are those of
    // the frame drawn straight onto the widget's own device.
    MoppetryTests::testApp();
    for (BotAvatarShading shading : {BotAvatarShading::plastic, BotAvatarShading::flat}) {
        BotAvatarSettings s = flatSettings();
        s.shading = shading;
        // Pausing holds the pose, so the grabbed frame and the one drawn directly afterwards show
        // the same moment.
        s.paused = true;
        BotAvatar avatar(s);
        avatar.show();
        const QImage painted = avatar.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Size, format and pixel ratio are matched to the grabbed image so that the comparison
        // below comes down to the pixels.
        QImage direct(painted.size(), QImage::Format_ARGB32_Premultiplied);
        direct.setDevicePixelRatio(painted.devicePixelRatio());
        direct.fill(Qt::transparent);
        QPainter p(&direct);
        avatar.frameDrawing()(p);
        p.end();
        EXPECT_EQ(painted, direct) << int(shading);
        // Two blank images would also be equal; a nearly opaque centre shows that something was
        // drawn.
        EXPECT_GT(qAlpha(painted.pixel(painted.width() / 2, painted.height() / 2)), 200) << int(shading);
    }
}

TEST(BotAvatarView, LiveAvatarsKeepTheirModelAcrossSettingChanges) {
    MoppetryTests::testApp();
    BotAvatar avatar(flatSettings());
    avatar.show();
    ASSERT_TRUE(avatar.isLive());
    EXPECT_TRUE(avatar.model().running);
    EXPECT_TRUE(avatar.model().ownView);
    BotAvatarModel* model = &avatar.model();
    // Moves the time on from its starting value, so a model rebuilt or reseeded by the new
    // settings would be noticed.
    avatar.model().sim.update(0.05);
    const double t = avatar.model().sim.time();
    BotAvatarSettings bigger = flatSettings();
    bigger.size = 128;
    avatar.setSettings(bigger);
    EXPECT_EQ(&avatar.model(), model);
    EXPECT_EQ(avatar.model().sim.time(), t);
    EXPECT_EQ(avatar.model().props->size, 128);
    EXPECT_EQ(avatar.size(), QSize(192, 192));
    tap(avatar);
    EXPECT_TRUE(avatar.model().sim.jumping());
    avatar.hide();
    EXPECT_FALSE(avatar.model().running);
}

TEST(BotAvatarView, DragsMoveTheSharedPointerOnlyWhenInteractive) {
    MoppetryTests::testApp();
    auto& pointer = BotAvatarPointer::shared();
    // The pointer is shared, so a location left from elsewhere is cleared before the checks.
    pointer.location.reset();
    for (bool interactive : {true, false}) {
        BotAvatarSettings s = flatSettings();
        s.interactive = interactive;
        BotAvatar avatar(s);
        avatar.show();
        EXPECT_EQ(avatar.model().anchor.data() != nullptr, interactive);
        const QPoint c = avatar.square().center();
        mouse(avatar, QEvent::MouseButtonPress, c);
        mouse(avatar, QEvent::MouseMove, c + QPoint(20, 0));
        EXPECT_EQ(pointer.location.has_value(), interactive);
        // Set by hand because the non-interactive avatar has not stored a location itself; without
        // this, its release would have nothing to clear.
        pointer.location = QPointF(1, 1);
        mouse(avatar, QEvent::MouseButtonRelease, c + QPoint(20, 0));
        EXPECT_FALSE(pointer.location.has_value()); // the end of a drag always clears it
        tap(avatar);
        EXPECT_EQ(avatar.model().sim.jumping(), interactive);
    }
}

TEST(BotAvatarView, AvatarsOnAStageAreDrawnByTheStage) {
    MoppetryTests::testApp();
    auto* content = new QWidget;
    content->resize(400, 200);
    BotAvatarStage stage(content);
    stage.resize(500, 300);
    auto* first = new BotAvatar(flatSettings(), content);
    auto* second = new BotAvatar(flatSettings(), content);
    BotAvatarSettings big = flatSettings();
    big.size = 100;
    second->setSettings(big);
    first->moveSquareTo(QPoint(10, 10));
    second->moveSquareTo(QPoint(150, 10));
    stage.show();
    EXPECT_EQ(first->stage(), &stage);
    // A staged avatar is shown but does not run a view of its own, so both isLive and ownView are
    // false.
    EXPECT_FALSE(first->isLive());
    EXPECT_FALSE(first->model().ownView);
    ASSERT_EQ(stage.model().members().size(), 2u);
    // Members are recorded by their square, in the content's coordinates, not by the larger widget
    // around it.
    EXPECT_EQ(stage.model().members()[0].second, QRectF(10, 10, 64, 64));
    EXPECT_EQ(stage.model().pad(), 43);
    EXPECT_TRUE(BotAvatarClock::shared().running());
    // Each visible member counts as one subscriber, not the stage as a whole. Hiding members
    // lowers the count, and the clock stops with the last one.
    EXPECT_EQ(BotAvatarClock::shared().subscriberCount(), 2u);

    // The stage's canvas draws the members (the avatar widgets themselves paint nothing).
    const QImage whole = stage.grab().toImage();
    // The canvas extends 43 beyond the content on the left and top, so the first avatar's centre
    // is at 43 + 10 + 32 = 85 both ways.
    const QPoint centre = QPoint(43, 43) + QPoint(10 + 32, 10 + 32);
    const QColor drawn = whole.pixelColor(centre);
    EXPECT_GT(drawn.blue(), drawn.red()) << "the clover's blue body at its centre";

    second->hide();
    ASSERT_EQ(stage.model().members().size(), 1u);
    EXPECT_EQ(BotAvatarClock::shared().subscriberCount(), 1u);
    first->hide();
    EXPECT_FALSE(BotAvatarClock::shared().running());
}

TEST(BotAvatarPointerTracker, ContainersReportDragsToTheSharedPointer) {
    MoppetryTests::testApp();
    QWidget container;
    container.resize(200, 200);
    BotAvatarPointerTracker::install(&container);
    auto& pointer = BotAvatarPointer::shared();
    pointer.location.reset();
    // The helper marks the left button as held even here, so the tracker has to go by a press it
    // has seen, not by the button state of the move.
    mouse(container, QEvent::MouseMove, QPoint(10, 10));
    EXPECT_FALSE(pointer.location); // no drag in progress
    mouse(container, QEvent::MouseButtonPress, QPoint(10, 10));
    mouse(container, QEvent::MouseMove, QPoint(50, 60));
    ASSERT_TRUE(pointer.location);
    // The location is in global coordinates, which lets avatars in other widgets use it.
    EXPECT_EQ(*pointer.location, QPointF(container.mapToGlobal(QPoint(50, 60))));
    mouse(container, QEvent::MouseButtonRelease, QPoint(50, 60));
    EXPECT_FALSE(pointer.location);
}
