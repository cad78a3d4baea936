#include "Moppetry/BotAvatarClock.h"
#include "Moppetry/BotAvatarForm.h"
#include "Moppetry/BotAvatarModel.h"
#include "Moppetry/BotAvatarPacer.h"
#include "Moppetry/BotAvatarPointer.h"
#include "Moppetry/BotAvatarPreset.h"
#include "Moppetry/BotAvatarStageModel.h"

#include "TestApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Moppetry;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

BotAvatarProps stillProps() {
    BotAvatarProps p;
    p.paused = true; // nothing runs, nothing subscribes
    p.shading = BotAvatarShading::flat;
    return p;
}

// A pacer on a fake clock: the test moves `now` and counts what the link was told.
struct FakeFrames {
    double now = 100;
    bool visible = true;
    bool linkPaused = true;
    double rate = 0;
    bool restTimer = false;
    int redraws = 0;
    double randomValue = 0.5;
    std::unique_ptr<BotAvatarPacer> pacer;

    FakeFrames() {
        BotAvatarPacer::Host host;
        host.now = [this] { return now; };
        host.active = [this] { return visible; };
        host.viewWidth = [] { return 96.0; };
        host.backingScale = [] { return 2.0; };
        host.setLinkPaused = [this](bool paused) { linkPaused = paused; };
        host.setRate = [this](double r) { rate = r; };
        host.setRestTimer = [this](bool on) { restTimer = on; };
        host.redraw = [this] { ++redraws; };
        host.random01 = [this] { return randomValue; };
        pacer = std::make_unique<BotAvatarPacer>(std::move(host));
    }

    // Steps at 30 fps for `seconds`.
    void run(double seconds) {
        for (double t = 0; t < seconds && !linkPaused; t += 1 / 30.0) {
            now += 1 / 30.0;
            pacer->step(now);
        }
    }
};

std::shared_ptr<BotAvatarModel> liveModel(BotAvatarState state = BotAvatarState::default_) {
    auto model = BotAvatarModel::create(0.25);
    model->ownView = true;
    BotAvatarProps p;
    p.shading = BotAvatarShading::flat;
    p.state = state;
    p.seed = 0.25;
    p.jump.every = 0; // no spontaneous jumps, so quiet periods are quiet
    model->apply(p);
    return model;
}

} // namespace

TEST(BotAvatarModel, ApplySanitisesEverySetting) {
    struct Case {
        double value, shadow, depth, spread, strength, size;
    } cases[] = {
        // value → shadow [0, 2], depth [0.2, 2], spread [0.4, 2.5], whirl strength [0, 2], size [0.6, 1.6]
        {kNaN, 1, 1, 1, 1, 1},
        {kInf, 1, 1, 1, 1, 1},
        {-kInf, 1, 1, 1, 1, 1},
        {-5, 0, 0.2, 0.4, 0, 0.6},
        {0.5, 0.5, 0.5, 0.5, 0.5, 0.6},
        {9, 2, 2, 2.5, 2, 1.6},
    };
    for (const Case& c : cases) {
        auto model = BotAvatarModel::create(0.5);
        BotAvatarProps p = stillProps();
        p.shadow = p.highlight = p.rim = c.value;
        p.depth = c.value;
        p.spread = c.value;
        p.whirl = BotAvatarWhirl{c.value, c.value, c.value, c.value, c.value};
        p.brightness = p.saturation = c.value;
        p.seed = c.value;
        p.light = c.value;
        model->apply(p);
        const auto& cfg = model->cfg;
        EXPECT_EQ(cfg.shadow, c.shadow) << c.value;
        EXPECT_EQ(cfg.highlight, c.shadow) << c.value;
        EXPECT_EQ(cfg.rim, c.shadow) << c.value;
        EXPECT_EQ(cfg.depth, c.depth) << c.value;
        EXPECT_EQ(cfg.spread, c.spread) << c.value;
        EXPECT_EQ(cfg.whirl.strength, c.strength) << c.value;
        EXPECT_EQ(cfg.whirl.size, c.size) << c.value;
        EXPECT_TRUE(std::isfinite(cfg.light)) << c.value;
        EXPECT_TRUE(std::isfinite(cfg.color.r) && std::isfinite(cfg.color.g) && std::isfinite(cfg.color.b)) << c.value;
    }
}

TEST(BotAvatarModel, DefaultsGiveThePresetCloverWithShiftedSaturation) {
    auto model = BotAvatarModel::create(0.5);
    BotAvatarProps p;
    p.paused = true;
    model->apply(p);
    const BotColor expected = preset(BotAvatarType::clover).color.shade(0, (1.5 - 1) * 0.5);
    EXPECT_EQ(model->cfg.color, expected);
    EXPECT_EQ(model->cfg.ink, expected.autoInk());
    EXPECT_EQ(model->cfg.typeKey, "clover");
    EXPECT_TRUE(model->cfg.still);
    EXPECT_FALSE(model->running);

    // A draw before any props draws nothing.
    auto fresh = BotAvatarModel::create(0.5);
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    fresh->draw(painter, QSizeF(96, 96), 0);
    fresh->tick(0.1);
    painter.end();
    EXPECT_EQ(image.pixel(48, 48), 0u);
    EXPECT_EQ(fresh->sim.time(), BotAvatarModel::create(0.5)->sim.time());
}

TEST(BotAvatarModel, SeedsReseedOnlyWhenTheyChange) {
    auto model = BotAvatarModel::create(0.9);
    BotAvatarProps p = stillProps();
    p.seed = 0.3;
    model->apply(p);
    const double reseeded = model->sim.time();
    EXPECT_EQ(reseeded, BotAvatarSim(0.3, BotAvatarState::default_).time());

    model->sim.update(0.05);
    BotAvatarProps bigger = p;
    bigger.size = 128; // a new size re-applies but keeps the animation
    model->apply(bigger);
    EXPECT_DOUBLE_EQ(model->sim.time(), reseeded + 0.05);

    BotAvatarProps noSeed = bigger;
    noSeed.seed.reset();
    model->apply(noSeed);
    EXPECT_DOUBLE_EQ(model->sim.time(), reseeded + 0.05);

    BotAvatarProps again = bigger;
    model->apply(again); // the seed comes back after an absence: reseed
    EXPECT_EQ(model->sim.time(), reseeded);

    BotAvatarProps jump = again;
    jump.jump.time = 0.01;
    jump.jump.squashTime = 0;
    jump.jump.clickSquashTime = kNaN;
    jump.jump.spin = 2.5;
    model->apply(jump);
    EXPECT_EQ(model->sim.jumpConfig().time, 0.2);
    EXPECT_EQ(model->sim.jumpConfig().squashTime, 0.05);
    EXPECT_EQ(model->sim.jumpConfig().clickSquashTime, 1);
    EXPECT_EQ(model->sim.jumpConfig().spin, 3);
}

TEST(BotAvatarModel, FrozenAndReducedMotionStopAndWarmingWaitsForMotion) {
    static int run = 0;
    // A ghost form nobody else bakes (half depths 15 x depth differ by 1.5), new on every run; the
    // depths come round again after nine runs, so what earlier runs baked goes first.
    const double depth = 1.1 + 0.1 * (run++ % 9);
    clearBotAvatarForms();
    const int before = botAvatarBakesSubmitted();
    for (auto change : {+[](BotAvatarProps& p) { p.paused = true; }, +[](BotAvatarProps& p) { p.speed = 0; },
                        +[](BotAvatarProps& p) { p.speed = -1; }, +[](BotAvatarProps& p) { p.reduceMotion = true; }}) {
        auto model = BotAvatarModel::create(0.5);
        model->ownView = true;
        BotAvatarProps p;
        p.type = BotAvatarType::ghost;
        p.depth = depth;
        change(p);
        model->apply(p);
        EXPECT_FALSE(model->running);
        EXPECT_TRUE(model->cfg.still);
    }
    EXPECT_EQ(botAvatarBakesSubmitted(), before);
    auto live = BotAvatarModel::create(0.5);
    live->ownView = true;
    BotAvatarProps p;
    p.type = BotAvatarType::ghost;
    p.depth = depth;
    live->apply(p);
    EXPECT_TRUE(live->running);
    EXPECT_EQ(botAvatarBakesSubmitted(), before + 1);
    waitForBotAvatarBakes();
}

TEST(BotAvatarModel, DragPointerSteersTheGazeWhenTheMouseIsNotFollowed) {
    auto model = liveModel();
    model->globalFrame = QRectF(100, 100, 64, 64);
    auto& pointer = BotAvatarPointer::shared();
    pointer.followsMouse = false;
    pointer.location = QPointF(132 + 64, 132); // one width to the right: full strength, unit direction
    for (int i = 0; i < 60; ++i) model->tick(1 / 60.0);
    EXPECT_GT(model->sim.pose().lookX, 2.5);
    pointer.location = QPointF(132 + 64 * 4, 132); // beyond three widths: no pull
    BotAvatarSim probe = model->sim;
    model->tick(0);
    probe.setPointer(1, 0, 0);
    probe.update(0);
    EXPECT_EQ(model->sim.pose(), probe.pose());
    pointer.location.reset();
}

TEST(BotAvatarModel, MousePullStrengthFallsWithDistanceButNotBelowAFloor) {
    MoppetryTests::testApp();
    QWidget anchor;
    anchor.setGeometry(0, 0, 100, 100);
    anchor.show();
    auto model = liveModel();
    model->anchor = &anchor;
    model->anchorRect = QRect(0, 0, 100, 100);
    BotAvatarPointer::shared().followsMouse = true;
    const QPointF centre = QRectF(anchor.mapToGlobal(QPoint(0, 0)), QSizeF(100, 100)).center();
    auto& mouse = BotAvatarModel::mouseLocation();
    const auto realMouse = mouse;
    mouse = [&] { return centre + QPointF(30, 40); };
    auto near = model->mousePull();
    ASSERT_TRUE(near);
    EXPECT_DOUBLE_EQ(near->strength, 1);
    EXPECT_DOUBLE_EQ(near->x, 0.3); // not normalised within one width
    EXPECT_DOUBLE_EQ(near->y, 0.4); // y grows downward
    mouse = [&] { return centre + QPointF(5000, 0); };
    auto far = model->mousePull();
    ASSERT_TRUE(far);
    EXPECT_DOUBLE_EQ(far->strength, 0.45);
    EXPECT_DOUBLE_EQ(far->x, 1);
    BotAvatarProps quiet = *model->props;
    quiet.interactive = false;
    model->apply(quiet);
    EXPECT_FALSE(model->mousePull());
    mouse = realMouse;
    BotAvatarPointer::shared().followsMouse = false;
    model->stop();
}

TEST(BotAvatarPacer, PacesAt60WhileMovingAnd30WhenQuiet) {
    FakeFrames frames;
    auto model = liveModel(BotAvatarState::working);
    frames.pacer->setModel(model);
    frames.pacer->attach(true);
    EXPECT_FALSE(frames.linkPaused);
    EXPECT_EQ(frames.rate, 60);
    frames.run(10);
    EXPECT_EQ(frames.rate, 60); // working keeps the avatar awake and quick
    EXPECT_FALSE(frames.pacer->resting());

    FakeFrames quiet;
    auto calm = liveModel(BotAvatarState::sleeping);
    quiet.pacer->setModel(calm);
    quiet.pacer->attach(true);
    quiet.run(2);
    EXPECT_EQ(quiet.rate, 30);
    // The first step after unpausing hands dt 0; a stall hands at most 0.1 s.
    const double t = calm->sim.time();
    quiet.now += 5;
    quiet.pacer->step(quiet.now);
    EXPECT_LE(calm->sim.time() - t, 0.1 + 1e-9);
}

TEST(BotAvatarPacer, CalmsRestsAndWakesTogether) {
    BotAvatarPacer::momentAt() = 0;
    FakeFrames a, b;
    auto ma = liveModel(BotAvatarState::sleeping), mb = liveModel(BotAvatarState::sleeping);
    a.pacer->setModel(ma);
    b.pacer->setModel(mb);
    a.pacer->attach(true);
    b.pacer->attach(true);
    a.run(8);
    b.now = a.now;
    b.run(8);
    ASSERT_TRUE(a.pacer->resting());
    ASSERT_TRUE(b.pacer->resting());
    EXPECT_TRUE(a.linkPaused);
    EXPECT_TRUE(a.restTimer);
    EXPECT_EQ(ma->calm, 0);
    // The shared moment came from the first to rest: now + 24 + 16 x 0.5.
    const double moment = BotAvatarPacer::momentAt();
    EXPECT_GT(moment, a.now + 31);
    // Rest checks until the moment pass; both wake within the same tick of the rest timer.
    for (double t = 0; t < 40 && (a.pacer->resting() || b.pacer->resting()); t += 0.1) {
        a.now = b.now = a.now + 0.1;
        a.pacer->checkRest();
        b.pacer->checkRest();
        EXPECT_EQ(a.pacer->resting(), b.pacer->resting());
    }
    EXPECT_FALSE(a.pacer->resting());
    EXPECT_FALSE(a.linkPaused);
    EXPECT_GT(a.now, moment);
    EXPECT_LT(a.now, moment + 0.2);
    // Awake for 3.5 s before calming starts again.
    EXPECT_NEAR(a.pacer->activeAt(), a.now - 1.5, 1e-9);
}

TEST(BotAvatarPacer, AWakeRedrawsOnlyOnceThePoseMoves) {
    BotAvatarPacer::momentAt() = 0;
    FakeFrames frames;
    auto model = liveModel(BotAvatarState::sleeping);
    frames.pacer->setModel(model);
    frames.pacer->attach(true);
    frames.run(8);
    ASSERT_TRUE(frames.pacer->resting());
    frames.pacer->wake(3.5);
    ASSERT_FALSE(frames.linkPaused);
    // While calm is still 0 the steps leave the resting pose as it is: nothing new to draw.
    const BotAvatarPose resting = model->sim.pose();
    const int before = frames.redraws;
    int still = 0;
    for (; model->sim.pose() == resting && still < 10; ++still) {
        frames.now += 1 / 30.0;
        frames.pacer->step(frames.now);
    }
    EXPECT_GE(still, 2);
    EXPECT_EQ(frames.redraws, before + 1); // the step that moved it
    frames.run(1);
    EXPECT_GE(frames.redraws, before + 25);
}

TEST(BotAvatarPacer, HiddenViewsPauseAndReturnQuick) {
    FakeFrames frames;
    auto model = liveModel();
    frames.pacer->setModel(model);
    model->onRunningChange = [&] { frames.pacer->refresh(); };
    frames.pacer->attach(true);
    frames.run(1);
    frames.visible = false;
    frames.pacer->refresh();
    EXPECT_TRUE(frames.linkPaused);
    frames.visible = true;
    frames.pacer->refresh();
    EXPECT_FALSE(frames.linkPaused);
    EXPECT_EQ(frames.pacer->activeAt(), frames.now);
    EXPECT_EQ(frames.rate, 60); // a quick motion was recorded once, so time 0 paces at 60
    model->stop();
    EXPECT_TRUE(frames.linkPaused); // the model stopping pauses the link through refresh
}

TEST(BotAvatarClock, StepsHandClampedTimeAndMeasureTheRate) {
    MoppetryTests::testApp();
    BotAvatarClock clock; // a fresh clock; the shared one is the same class
    std::vector<double> seen;
    int owner = 0;
    clock.subscribe(&owner, [&](double dt) { seen.push_back(dt); });
    clock.start();
    clock.start(); // a second start changes nothing
    ASSERT_TRUE(clock.running());
    const double base = 1000;
    const double fpsBefore = clock.fps();
    clock.step(base);
    clock.step(base + 0.5);
    clock.step(base + 0.52);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 0); // the first step after a start hands 0
    EXPECT_DOUBLE_EQ(seen[1], 0.1);
    EXPECT_NEAR(seen[2], 0.02, 1e-9);
    EXPECT_EQ(clock.fps(), fpsBefore);
    // The rate is measured over whole seconds: after two more seconds at 60 steps a second it reads 60.
    for (int i = 1; i <= 120; ++i) clock.step(base + 0.52 + i / 60.0);
    EXPECT_NEAR(clock.fps(), 60, 1);
    EXPECT_FALSE(clock.unsubscribe(&owner));
    clock.stop();
    clock.stop();
    EXPECT_FALSE(clock.running());

    // Models subscribe while running off the shared clock and leave when stopped.
    auto& shared = BotAvatarClock::shared();
    auto model = BotAvatarModel::create(0.5);
    BotAvatarProps p;
    p.shading = BotAvatarShading::flat;
    model->apply(p);
    EXPECT_EQ(shared.subscriberCount(), 1u);
    EXPECT_TRUE(shared.running());
    shared.step(base + 5000);
    const double t = model->sim.time();
    shared.step(base + 5000.02);
    EXPECT_NEAR(model->sim.time() - t, 0.02, 1e-9);
    model->stop();
    EXPECT_EQ(shared.subscriberCount(), 0u);
    EXPECT_FALSE(shared.running());
}

TEST(BotAvatarStageModel, PadGrowsOnlyAndMembersKeepTheirOrder) {
    BotAvatarStageModel stage, other;
    EXPECT_NE(stage.spaceName(), other.spaceName());
    EXPECT_TRUE(stage.spaceName().startsWith("bot-avatar-stage-"));
    auto a = BotAvatarModel::create(0.1), b = BotAvatarModel::create(0.2), c = BotAvatarModel::create(0.3);
    stage.registerMember(a, QRectF(0, 0, 64, 64));
    EXPECT_EQ(stage.pad(), 32); // 64 needs 31
    stage.registerMember(b, QRectF(70, 0, 100, 100));
    EXPECT_EQ(stage.pad(), 43);
    stage.registerMember(c, QRectF(0, 80, 20, 20));
    stage.registerMember(a, QRectF(5, 5, 64, 64));
    ASSERT_EQ(stage.members().size(), 3u);
    EXPECT_EQ(stage.members()[0].second.x(), 5);
    stage.unregisterMember(b.get());
    ASSERT_EQ(stage.members().size(), 2u);
    EXPECT_EQ(stage.members()[0].first, a);
    EXPECT_EQ(stage.members()[1].first, c);
    EXPECT_EQ(stage.pad(), 43);
}

// The display is asked for the mouse once a frame, however many avatars step in it; with a motion
// watch, only after a reported move, and each reading arms the watch again.
TEST(BotAvatarPointer, ReadsTheDisplayOncePerFrameAndNotWhileTheWatchSaysStill) {
    BotAvatarPointer pointer;
    double now = 100;
    int reads = 0, arms = 0;
    pointer.clock = [&] { return now; };
    pointer.read = [&] { return QPointF(++reads, 0); };

    EXPECT_EQ(pointer.mouse().x(), 1);
    EXPECT_EQ(pointer.mouse().x(), 1) << "a second avatar in the same frame";
    now += 1.0 / 60;
    EXPECT_EQ(pointer.mouse().x(), 2) << "the next frame reads again";

    pointer.watchMotion([&] { ++arms; });
    now += 1.0 / 60;
    EXPECT_EQ(pointer.mouse().x(), 3) << "a new watch has seen nothing yet";
    EXPECT_EQ(arms, 1);
    for (int i = 0; i < 50; ++i) { // five seconds of rest checks with the pointer still
        now += 0.1;
        pointer.mouse();
    }
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(arms, 1);
    pointer.moved();
    now += 0.1;
    EXPECT_EQ(pointer.mouse().x(), 4);
    EXPECT_EQ(arms, 2);
    pointer.moved();
    EXPECT_EQ(pointer.mouse().x(), 4) << "a move within the frame waits for the next one";
    now += 1.0 / 60;
    EXPECT_EQ(pointer.mouse().x(), 5);

    pointer.watchMotion(nullptr);
    now += 1.0 / 60;
    EXPECT_EQ(pointer.mouse().x(), 6) << "without a watch every frame reads";
}
