/*
 * Steps VoiceGlowEngine by hand on a made-up clock and compares its state and the frames it
 * returns with values worked out from the same formulas. The helpers build a configuration and an
 * input, and run feeds evenly spaced times to the engine. The engine keeps its clock, followers,
 * presence and mood from step to step, so a test that needs a fresh start makes a new engine, and
 * one that goes on with an engine passes a later start time. Gate and drop are static and are
 * checked first, since later tests use gate for their expected values.
 */
#include "Glimmet/VoiceGlowConfig.h"
#include "Glimmet/VoiceGlowEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Glimmet;

namespace {

// The smaller side is 200, so the default corner of 24 stays well under half of it and is used as
// given.
constexpr VoiceGlowEngine::Size viewSize{600, 200};

// The arguments are in another order than in make, with the ones that tests change most often
// first.
VoiceGlowConfig config(VoiceGlowOptions options = {}, bool dark = true,
                       VoiceGlowColorVariant variant = VoiceGlowColorVariant::colorful, double corner = 24,
                       bool reduced = false, VoiceGlowType type = VoiceGlowType::standard)
{
    return VoiceGlowConfig::make(type, dark, variant, corner, reduced, options);
}

// The level goes in unchecked, so a test can pass NAN. No meter bands and no mood are set, and a
// test that needs them adds them to the result.
VoiceGlowInput input(double level, bool active = true, VoiceGlowMotion motion = {})
{
    VoiceGlowInput in;
    in.level = level;
    in.active = active;
    in.motion = motion;
    return in;
}

// Steps at 60 frames a second on a fake clock starting at `from`.
VoiceGlowFrame run(VoiceGlowEngine& engine, int frames, const VoiceGlowInput& in, const VoiceGlowConfig& c,
                   double from = 100, VoiceGlowEngine::Size size = viewSize)
{
    // Only the last frame is returned. When an engine is used again, `from` must lie after its
    // last time, or the first steps count as no time at all; a gap longer than 0.05 s counts as
    // 0.05 s.
    VoiceGlowFrame frame;
    for (int i = 0; i < frames; ++i)
        frame = engine.step(from + i / 60.0, in, c, size);
    return frame;
}

} // namespace

TEST(GlowEngine, GateTable)
{
    struct Case {
        double x, threshold, expected;
    };
    // Past the threshold the curve is (1 - exp(-3u)) / (1 - exp(-3)), where u is the share of the
    // way from threshold to 1 and 0.9502... is 1 - exp(-3). For x 0.5 and threshold 0, u is 0.5
    // and the gate gives about 0.818. NAN counts as silence.
    const Case cases[] = {
        {0.015, 0.015, 0}, {0.01, 0.015, 0}, {1, 0, 1}, {2, 0, 1}, {-1, 0, 0}, {NAN, 0, 0},
        {0.5, 0, (1 - std::exp(-1.5)) / 0.950212931632136},
        // A threshold at or above 1 must not divide by zero or go negative.
        {1.5, 1, 1}, {1.0005, 1, (1 - std::exp(-3 * 0.0005 / 0.001)) / 0.950212931632136},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VoiceGlowEngine::gate(c.x, c.threshold), c.expected, 1e-12) << c.x << " / " << c.threshold;
}

TEST(GlowEngine, CornerDropTable)
{
    struct Case {
        double d, r, expected;
    };
    // The drop is the height of a quarter circle at distance d from the edge: r - sqrt(r² - (r -
    // d)²). For d 5 and r 10 that is 10 - sqrt(75), about 1.34. At or before the edge it is the
    // full r, from r inwards it is 0, and a radius that is not positive gives 0.
    const Case cases[] = {{5, 0, 0}, {-3, 10, 10}, {0, 10, 10}, {10, 10, 0}, {12, 10, 0},
                          {5, 10, 10 - std::sqrt(75.0)}, {3, -4, 0}, {NAN, 10, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(VoiceGlowEngine::drop(c.d, c.r), c.expected, 1e-12) << c.d << " / " << c.r;
}

TEST(GlowEngine, TimeStepsAreClippedAndNeverRunBackwards)
{
    VoiceGlowEngine engine;
    const auto c = config();
    engine.step(5000, input(0.5), c, viewSize);
    // The first step has no earlier time to compare with, so it counts as one frame of 1/60 s
    // whatever the clock says.
    EXPECT_DOUBLE_EQ(engine.t, 1.0 / 60);
    const double level = engine.level;
    const auto bands = engine.bands;
    const double presence = engine.presence;

    // The input level jumps to 1 here, yet with no time passed the followers must not move, so
    // exact equality is right.
    engine.step(4999, input(1), c, viewSize); // backwards: dt 0
    EXPECT_DOUBLE_EQ(engine.t, 1.0 / 60);
    EXPECT_EQ(engine.level, level);
    EXPECT_EQ(engine.bands, bands);
    EXPECT_EQ(engine.presence, presence);

    engine.step(5010, input(1), c, viewSize); // a stall: clipped to 0.05 s
    EXPECT_NEAR(engine.t, 1.0 / 60 + 0.05, 1e-12);

    engine.step(NAN, input(NAN), c, viewSize); // nothing non-finite gets in
    for (double v : {engine.t, engine.level, engine.bands[0], engine.bands[1], engine.bands[2], engine.presence})
        EXPECT_TRUE(std::isfinite(v));
}

TEST(GlowEngine, LevelFollowsWithAttackAndRelease)
{
    VoiceGlowOptions o;
    o.threshold = 0;
    VoiceGlowEngine engine;
    const auto c = config(o);
    engine.step(0, input(1), c, viewSize);
    // The follower closes 1 - exp(-dt / tau) of the gap to its target. With attack tau 0.325 and
    // one frame, the level goes from 0 to about 0.05.
    EXPECT_NEAR(engine.level, 1 - std::exp(-(1.0 / 60) / 0.325), 1e-12);
    // The 0.05 s gap and 239 frames make about 4.03 s, over 12 attack times, so what is left of
    // the way to 1 is far below the tolerance.
    run(engine, 240, input(1), c, 1);
    EXPECT_NEAR(engine.level, 1, 1e-4);
    const double peak = engine.level;
    // The fall lasts 0.05 + 59/60 = 1.033 s, which leaves about 0.30 of the peak.
    const VoiceGlowFrame after = run(engine, 60, input(0), c, 10);
    // The gap before the first of these steps is clipped to 0.05 s; release tau 0.86.
    EXPECT_NEAR(engine.level, peak * std::exp(-(0.05 + 59 / 60.0) / 0.86), 1e-9);
    EXPECT_EQ(after.level, engine.level);

    // Without meter bands no gain is applied, so the raw 0.015 meets the threshold directly. A
    // gain before the gate would let it through.
    VoiceGlowEngine quiet;
    run(quiet, 30, input(0.015), config(), 0); // at the default threshold: gated to exactly 0
    EXPECT_EQ(quiet.level, 0);
}

TEST(GlowEngine, MeterBandsUseSensitivityAndSynthesisedBandsOscillate)
{
    VoiceGlowOptions o;
    o.threshold = 0;
    // One frame is thousands of these time constants long, so each follower equals its target
    // after a single step and the swing of the targets can be read straight from the bands.
    o.attack = 1e-6; // followers jump to their targets
    o.release = 1e-6;
    VoiceGlowEngine engine;
    // Lows start at the top and highs at the bottom, so the first step replaces them. Some 33 s of
    // frames let both bands come close to their extremes.
    double lo1 = 1, hi1 = 0, lo2 = 1, hi2 = 0;
    for (int i = 0; i < 2000; ++i) {
        engine.step(i / 60.0, input(1), config(o), viewSize);
        EXPECT_NEAR(engine.bands[0], engine.level, 1e-12);
        lo1 = std::min(lo1, engine.bands[1]);
        hi1 = std::max(hi1, engine.bands[1]);
        lo2 = std::min(lo2, engine.bands[2]);
        hi2 = std::max(hi2, engine.bands[2]);
    }
    // The made-up bands swing between 0.44 or 0.2 of the level and the whole of it before the
    // gate, so the lowest values seen are about 0.77 and 0.47. The tolerance covers frames that
    // just miss an extreme.
    EXPECT_NEAR(lo1, VoiceGlowEngine::gate(0.44, 0), 0.01);
    EXPECT_NEAR(hi1, 1, 0.01);
    EXPECT_NEAR(lo2, VoiceGlowEngine::gate(0.2, 0), 0.01);
    EXPECT_NEAR(hi2, 1, 0.01);

    // With meter bands the sensitivity gain applies to level and bands.
    VoiceGlowEngine metered;
    VoiceGlowInput in = input(0.01);
    in.bands = std::array<double, 3>{0.1, 0.05, 0};
    metered.step(0, in, config(o), viewSize);
    // The gain differs: the level is multiplied by 5 * 3.1, giving 0.155 before the gate, while
    // the bands use 1.7 * 3.1, giving 0.527 and 0.2635.
    EXPECT_NEAR(metered.level, VoiceGlowEngine::gate(5 * 3.1 * 0.01, 0), 1e-6);
    EXPECT_NEAR(metered.bands[0], VoiceGlowEngine::gate(1.7 * 3.1 * 0.1, 0), 1e-6);
    EXPECT_NEAR(metered.bands[1], VoiceGlowEngine::gate(1.7 * 3.1 * 0.05, 0), 1e-6);
    EXPECT_EQ(metered.bands[2], 0);
}

TEST(GlowEngine, PresenceFadesInAndOut)
{
    VoiceGlowEngine idle;
    const VoiceGlowFrame none = run(idle, 10, input(1, false), config());
    EXPECT_EQ(idle.presence, 0);
    EXPECT_EQ(none.presence, 0);

    VoiceGlowEngine engine;
    run(engine, 18, input(0, true), config());
    // Presence rises in a straight line over 0.6 s, so 18 frames, 0.3 s, reach one half.
    EXPECT_NEAR(engine.presence, 0.5, 1e-9);
    const VoiceGlowFrame half = engine.step(100 + 18 / 60.0, input(0, true), config(), viewSize);
    const double p = engine.presence;
    // The frame carries the smoothstep of the presence, not the raw value: after 19 frames p is
    // 19/36 = 0.528 and the frame shows about 0.542.
    EXPECT_NEAR(half.presence, p * p * (3 - 2 * p), 1e-12);
    run(engine, 40, input(0, true), config(), 101);
    EXPECT_EQ(engine.presence, 1);
    run(engine, 31, input(0, false), config(), 102); // out over 0.5 s
    EXPECT_EQ(engine.presence, 0);
}

TEST(GlowEngine, BendAndCornerRules)
{
    VoiceGlowOptions flat;
    // A negative bend counts as none; it must not turn the curve the other way.
    flat.bend = -5;
    VoiceGlowEngine engine;
    const VoiceGlowFrame bent = run(engine, 10, input(0.8), config(flat));
    EXPECT_EQ(bent.lift, 0);
    EXPECT_EQ(bent.bendA, 0);

    const VoiceGlowMotion gathered(1, 0.6, 1, 0, 1);
    VoiceGlowEngine square;
    // Corner 0 makes every drop 0, so even lobes gathered towards the side stay on the base line.
    const VoiceGlowFrame noCorners = run(square, 5, input(0.5, true, gathered), config({}, true, {}, 0));
    EXPECT_EQ(noCorners.cy, 0);
    for (double y : noCorners.lobeY)
        EXPECT_EQ(y, 0);

    // A radius beyond half the view uses half the smaller side; the lobes out at the corners rise.
    VoiceGlowEngine rounded;
    const VoiceGlowFrame big = run(rounded, 5, input(0.5, true, gathered), config({}, true, {}, 5000), 0, {240, 200});
    // Up is negative here, so the smallest y is the highest lobe. The bound of -100 is half the
    // view's smaller side of 200.
    double highest = 0;
    for (double y : big.lobeY) {
        EXPECT_LE(y, 0);
        EXPECT_GE(y, -100);
        highest = std::min(highest, y);
    }
    EXPECT_LT(highest, 0);
}

TEST(GlowEngine, LobeWeightsAndMotion)
{
    VoiceGlowOptions noBands;
    // With bands off, a lobe's weight comes from its place alone, which lets the parabola be
    // checked without any audio factor.
    noBands.bands = false;
    VoiceGlowEngine engine;
    const auto c = config(noBands);
    const VoiceGlowFrame f = run(engine, 20, input(0.5), c);
    // The extra 4 puts the zero of the parabola just outside the lobes' furthest place, so a lobe
    // at the very end still has a small weight.
    const double half = 252 * c.g.lobeSpacing / 2 + 4;
    for (int i = 0; i < 7; ++i) {
        const double p = f.lobeX[i];
        EXPECT_NEAR(f.lobeL[i], std::max(1 - (p / half) * (p / half), 0.0), 1e-12) << i;
        EXPECT_LE(std::abs(p), 252 * c.g.lobeSpacing / 2 + 1e-9);
    }
    EXPECT_EQ(f.cx, 0);

    // Gathering pulls lobes in, narrows the mask and holds the drive up.
    VoiceGlowEngine gathered;
    // The level is 0 in this run, so the glow of 1 below can only come from the gathering.
    const VoiceGlowFrame g = run(gathered, 20, input(0, true, VoiceGlowMotion(1, 1, 0, 1, 0)), config());
    EXPECT_DOUBLE_EQ(g.maskWidth, 0.55);
    EXPECT_EQ(g.morph, 1);
    EXPECT_NEAR(g.glow, 1.0, 1e-12); // drive held at 1
    EXPECT_NEAR(g.cx, 252 * 0.85 * 0.5, 1e-9);
}

TEST(GlowEngine, ReducedMotionFreezesDriftPhaseAndShift)
{
    VoiceGlowEngine engine;
    const auto c = config({}, true, VoiceGlowColorVariant::colorful, 24, true);
    const VoiceGlowInput in = input(0.7, true, VoiceGlowMotion(0, 2, 0, 0, 0));
    const VoiceGlowFrame a = run(engine, 30, in, c);
    // The level is still climbing between the two runs and the clock has moved on, so equal lobe
    // places show that they follow neither.
    const VoiceGlowFrame b = run(engine, 30, in, c, 200);
    EXPECT_EQ(a.cx, 0);
    EXPECT_EQ(a.lobeX, b.lobeX);
    EXPECT_EQ(engine.phase, 0);
    // The arguments are hue angle, brightness and saturation: a fixed hue of 0 with the dark
    // theme's other two values.
    const auto still = VoiceColorMatrix::composed(0, 1.15, 1.2);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(b.colorMatrix[i], still[i], 1e-12);
}

TEST(GlowEngine, MonoHasNoHueDrift)
{
    for (bool dark : {true, false}) {
        VoiceGlowEngine engine;
        const auto c = config({}, dark, VoiceGlowColorVariant::mono);
        for (int i = 0; i < 50; ++i) {
            // Each gap of 0.37 s is clipped to 0.05 s, so the 50 steps cover about 2.5 s of engine
            // time.
            const VoiceGlowFrame f = engine.step(i * 0.37, input(0.5), c, viewSize);
            // Light mono has a hue turn of 5 degrees, but it is constant; only a change over time
            // would fail here.
            const auto expected = VoiceColorMatrix::composed(dark ? 0 : 5, dark ? 1.15 : 0.95, dark ? 1.2 : 1.6);
            for (int k = 0; k < 9; ++k)
                ASSERT_NEAR(f.colorMatrix[k], expected[k], 1e-12);
        }
    }
    // Colourful does drift, within its range of 24 degrees either way.
    VoiceGlowEngine drifting;
    const VoiceGlowFrame f = run(drifting, 120, input(0.5), config());
    // Brightness and saturation are the same on both sides, so a difference can only come from the
    // hue.
    EXPECT_NE(f.colorMatrix, VoiceColorMatrix::composed(0, 1.15, 1.2));
}

TEST(GlowEngine, MoodShareNeedsConfidence)
{
    VoiceGlowEngine unsure;
    VoiceGlowInput in = input(0.5);
    in.mood = VoiceMood(0.9, 0.9, 0.15);
    const VoiceGlowFrame f = run(unsure, 60, in, config());
    EXPECT_GT(unsure.moodValence, 0.5); // moves the mood point ...
    EXPECT_EQ(unsure.moodAmount, 0);    // ... but never mixes the colours
    EXPECT_TRUE(f.moodColors.empty());

    VoiceGlowEngine sure;
    in.mood = VoiceMood::angry();
    const VoiceGlowFrame m = run(sure, 120, in, config());
    EXPECT_GT(sure.moodAmount, 0.9);
    ASSERT_EQ(m.moodColors.size(), 7u);
    EXPECT_GT(m.colors[0][0], m.colors[0][1]); // angry reds
    // The frame reports the smoothed share as its confidence, not the confidence that was passed
    // in.
    EXPECT_NEAR(m.mood.confidence, sure.moodAmount, 1e-12);

    // The share falls away once the mood goes.
    in.mood.reset();
    // Ten seconds without a mood. The share only has to come close to 0, but the colour list must
    // already be empty.
    const VoiceGlowFrame gone = run(sure, 600, in, config(), 300);
    EXPECT_LT(sure.moodAmount, 0.001);
    EXPECT_TRUE(gone.moodColors.empty());
}
