/*
 * Drives OrbEngine and VoiceCanvas frame by frame and checks what they keep between frames and
 * what reaches the image. Harness owns an engine, its input and an image: a test changes the
 * input, calls frame with an explicit time and reads the engine's state, so results depend on the
 * order and spacing of those times. The levelDot preset turns the voice level into a dot radius,
 * which makes the level readable from lastFrame.
 */
#include "Vocarn/Audio/VoiceMeter.h"
#include "Vocarn/View/OrbEngine.h"
#include "Vocarn/View/VoiceCanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

using namespace Vocarn;

namespace {

// A preset that draws one dot whose radius follows the voice level.
ResolvedPreset levelDot(double size, double gain = 2)
{
    FrameFunction frame = [](double side, double, const VoiceInput& input, const Options& opts) {
        OrbFrame f;
        // The radius is 4 unless the option r is set, plus 10 times the level: 4 at silence, 9 at
        // level 0.5.
        f.dots.push_back(Dot{side / 2, side / 2, 0, v(opts, "r", 4) + 10 * input.level, 0, 1});
        f.dots.push_back(Dot{side / 2, side / 2 + 4, 0, 2, 0, 1});
        return f;
    };
    return ResolvedPreset::resolve(frame, 1, 1, gain, 0.06, 1, {}, 0, Options{{"n", 10}}, Options{{"n", 1}}, size, 1, 1);
}

struct Harness {
    OrbEngine engine;
    OrbEngine::Input input;
    QImage image{80, 80, QImage::Format_ARGB32_Premultiplied};
    int resolves = 0;

    Harness()
    {
        image.setDevicePixelRatio(2);
        input.size = 40;
        // The callback captures this, so a Harness must stay where it was built; a copy would
        // count on the old object.
        input.resolve = [this](double side) {
            ++resolves;
            return levelDot(side);
        };
    }
    void frame(double now)
    {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        engine.render(painter, now, input);
    }
};

} // namespace

TEST(OrbEngine, FrameTimeIsCappedAndNeverNegative)
{
    Harness h;
    h.frame(10);
    // The first frame has no earlier time to measure from and advances the clock by 1/60 s. The
    // next gap of 0.2 s is cut to 0.05 s.
    EXPECT_NEAR(h.engine.follower().clock(), 1.0 / 60, 1e-12);
    h.frame(10.2);
    EXPECT_NEAR(h.engine.follower().clock(), 1.0 / 60 + 0.05, 1e-12);
    h.frame(10.1);
    // Time running backwards adds nothing but still becomes the new reference: 10.11 then adds
    // 0.01, measured from 10.1. Measured from 10.2 it would add nothing.
    EXPECT_NEAR(h.engine.follower().clock(), 1.0 / 60 + 0.05, 1e-12);
    h.frame(10.11);
    EXPECT_NEAR(h.engine.follower().clock(), 1.0 / 60 + 0.06, 1e-9);
}

TEST(OrbEngine, ReadsTheSourceOnlyWhileListeningOrSpeaking)
{
    Harness h;
    h.input.state = VoiceState::listening;
    h.input.source = VoiceSource::level([] { return 0.5; });
    h.frame(1);
    EXPECT_NEAR(h.engine.follower().rawLevel(), 0.5 * 0.85 * 2, 1e-12);

    VoiceMeter meter;
    meter.beginInput(48000, 1);
    std::vector<float> loud(2048, 0.3f);
    meter.receive(loud.data(), 2048, 1);
    h.input.source = VoiceSource::meter(&meter);
    h.input.state = VoiceState::speaking;
    h.frame(1.02);
    // The expected value is 2.55, so the raw level is not limited to 1.
    EXPECT_NEAR(h.engine.follower().rawLevel(), 0.3 * 5 * 0.85 * 2, 1e-4);
    // The source stays set, so the zero below comes from the state alone.
    h.input.state = VoiceState::processing;
    h.frame(1.04);
    EXPECT_EQ(h.engine.follower().rawLevel(), 0);
    EXPECT_GT(h.engine.follower().proc(), 0);
}

TEST(OrbEngine, MoodGlowNeedsConfidence)
{
    Harness h;
    h.input.mood = VoiceMood(0.8, 0.8, 0.001);
    for (int i = 0; i < 10; ++i)
        h.frame(i * 0.02);
    EXPECT_EQ(h.engine.glow().amount(), 0);
    h.input.mood = VoiceMood::happy;
    for (int i = 10; i < 20; ++i)
        h.frame(i * 0.02);
    EXPECT_GT(h.engine.glow().amount(), 0.1);
    h.input.mood.reset();
    const double lit = h.engine.glow().amount();
    h.frame(0.5);
    EXPECT_LT(h.engine.glow().amount(), lit);
}

TEST(OrbEngine, PresetIsResolvedPerSizeAndDots)
{
    Harness h;
    h.frame(0);
    h.input.style.speed = 3; // read every frame without resolving again
    h.input.style.opts["r"] = 8;
    h.frame(0.02);
    EXPECT_EQ(h.resolves, 1);
    EXPECT_EQ(h.engine.lastFrame().dots[0].r, 8 + 10 * h.engine.follower().out().level);
    h.input.style.dots = 2;
    h.frame(0.04);
    EXPECT_EQ(h.resolves, 2);
    // The style's options hold over a preset resolved again, and go when the style drops them.
    EXPECT_EQ(h.engine.lastFrame().dots[0].r, 8 + 10 * h.engine.follower().out().level);
    h.input.style.opts.clear();
    h.frame(0.05);
    EXPECT_EQ(h.engine.lastFrame().dots[0].r, 4 + 10 * h.engine.follower().out().level);
    h.input.style.dotSize = 1.5;
    h.frame(0.06);
    h.input.size = 60;
    h.frame(0.08);
    // One for the first frame, then one each for dots, dotSize and size. Changing speed or the
    // options, clearing them included, adds none.
    EXPECT_EQ(h.resolves, 4);
}

TEST(OrbEngine, LeansTowardTheVoiceAndPressesTheWall)
{
    Harness h;
    h.input.state = VoiceState::speaking;
    h.input.source = VoiceSource::level([] { return 1.0; });
    h.input.direction = 1;
    h.input.style.lean = LeanAmounts{0.8, 0.3, 0.2, 1, 1, 1, 1, 1, 1};
    h.input.bounds = {0, 0};
    bool pressed = false;
    for (int i = 0; i < 200; ++i) {
        h.frame(i / 60.0);
        // The press may show in only some of the 200 frames, so a single one is enough.
        pressed |= h.engine.press() > 0;
    }
    EXPECT_TRUE(pressed);
    // levelDot places the dot at side / 2 = 20, so a larger x means the lean has moved it.
    EXPECT_GT(h.engine.lastFrame().dots[0].x, 20);
}

TEST(VoiceCanvas, DrawsTheOrbCentredInTheWidget)
{
    VoiceStyle style;
    style.theme = VoiceTheme::dark;
    VoiceCanvas canvas([](double side) { return levelDot(side); }, VoiceState::idle, VoiceSource::silence(), style,
                       std::nullopt, std::nullopt, 40, false);
    canvas.resize(60, 40);
    EXPECT_EQ(canvas.sizeHint(), QSize(40, 40));
    EXPECT_EQ(canvas.accessibleName(), "Waiting");
    canvas.setState(VoiceState::processing);
    EXPECT_EQ(canvas.accessibleName(), "Thinking");
    EXPECT_TRUE(canvas.isDark());

    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    canvas.renderFrame(painter, 1);
    painter.end();
    // The 40 point orb sits in the middle of 60 points, from x = 10 to 50. At twice the density
    // its centre is pixel 60, while pixel 5 lies at 2.5 points, left of the orb.
    EXPECT_EQ(qAlpha(image.pixel(60, 40)), 255);
    EXPECT_EQ(qAlpha(image.pixel(5, 40)), 0);
}

TEST(VoiceCanvas, DrawsFramesOnlyWhileShownAndNotPaused)
{
    VoiceCanvas canvas([](double side) { return levelDot(side); }, VoiceState::idle, VoiceSource::silence(), {},
                       std::nullopt, std::nullopt, 40, false);
    EXPECT_FALSE(canvas.isAnimating());
    canvas.show();
    EXPECT_TRUE(canvas.isAnimating());
    VoiceStyle paused;
    paused.paused = true;
    canvas.setStyle(paused);
    EXPECT_FALSE(canvas.isAnimating());
    canvas.setStyle({});
    EXPECT_TRUE(canvas.isAnimating());
    canvas.hide();
    EXPECT_FALSE(canvas.isAnimating());
}
