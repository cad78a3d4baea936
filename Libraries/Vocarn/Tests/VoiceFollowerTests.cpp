#include "Vocarn/Audio/VoiceFollower.h"
#include "Vocarn/Engine/FrameMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vocarn;

namespace {

FollowerConfig config()
{
    FollowerConfig c;
    c.sensitivity = 1;
    c.threshold = 0.04;
    c.attack = 0.06;
    c.release = 0.32;
    c.idle = 0.1;
    c.driveGain = 2;
    c.calm = 0.4;
    c.rate = 1;
    c.processing = false;
    return c;
}

// A reading with every bin at one level.
MeterReading flat(float level, double binHz = 46.875, size_t bins = 512, double rms = 0.1)
{
    return MeterReading{rms, std::vector<float>(bins, level), binHz};
}

} // namespace

TEST(VoiceFollower, GateTable)
{
    struct Case {
        double raw, threshold, expected;
    } cases[] = {
        {0.04, 0.04, 0},
        {0.02, 0.04, 0},
        {1, 0.04, 1},
        {1, 0.9, 1},
        {0.52, 0.04, (1 - std::exp(-3 * 0.48 / 0.96)) / 0.950212931632136},
        {5, 0.04, 1},       // clamped
        {1.2, 0.9995, 1},   // the divisor is kept away from zero
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VoiceFollower::gate(c.raw, c.threshold), c.expected, 1e-12) << c.raw << " vs " << c.threshold;
}

TEST(VoiceFollower, FloorsDropAtOnceThenRiseSlowly)
{
    VoiceFollower follower;
    follower.read(flat(0.5f), 1, 1.0 / 60);
    // The first frame: every floor drops to the measured value, so nothing stands above it.
    EXPECT_EQ(follower.rawBands(), (Vec3{0, 0, 0}));
    for (double bin : follower.rawSpectrum())
        EXPECT_EQ(bin, 0);
    for (double f : follower.floors())
        EXPECT_NEAR(f, 0.5, 1e-7);
    EXPECT_NEAR(follower.rawLevel(), 0.5, 1e-12); // rms × 5 × sensitivity

    // A louder sound stands out at once: (0.8 − 0.5) / 0.5 × 2.2 after the floor's small rise.
    follower.read(flat(0.8f), 1, 1.0 / 60);
    const double k = 1 - std::exp(-(1.0 / 60) / 8);
    const double f = 0.5 + k * 0.3;
    EXPECT_NEAR(follower.rawBands().y, (0.8 - f) / (1 - f) * 2.2, 1e-5);

    // A steady sound: after 8 s the floor has risen by 1 − e^(−1) of the way, so the band fades.
    for (int i = 0; i < 480; ++i)
        follower.read(flat(0.8f), 1, 1.0 / 60);
    EXPECT_NEAR(follower.floors()[1], 0.8 - 0.3 * std::exp(-(1.0 + 1.0 / 480) ), 2e-3);
    EXPECT_LT(follower.rawBands().y, 0.9);
}

TEST(VoiceFollower, BandsAboveTheTopBinReadAsSilence)
{
    // 8 kHz input: 512 bins of 7.8 Hz end at 4 kHz, below the top bands (up to 7120 Hz) and the high band.
    VoiceFollower follower;
    const MeterReading low = flat(0.6f, 8000.0 / 1024);
    EXPECT_EQ(VoiceFollower::bandAverage(low, 5000, 7120), 0.0);
    EXPECT_NEAR(VoiceFollower::bandAverage(low, 2000, 6000), 0.6, 1e-6); // straddles the top: what is there
    follower.read(low, 1, 1.0 / 60);
    follower.read(flat(0.9f, 8000.0 / 1024), 1, 1.0 / 60);
    for (double bin : follower.rawSpectrum())
        EXPECT_TRUE(std::isfinite(bin));
    EXPECT_EQ(follower.rawSpectrum()[15], 0.0);
    EXPECT_GT(follower.rawSpectrum()[0], 0.0);
    EXPECT_EQ(VoiceFollower::bandAverage(MeterReading{}, 0, 100), 0.0);
}

TEST(VoiceFollower, LevelEasesWithAttackAndRelease)
{
    VoiceFollower follower;
    FollowerConfig c = config();
    c.idle = 0;
    follower.readLevel(1, 1);
    follower.step(0.06, c, false);
    EXPECT_NEAR(follower.level(), 1 - std::exp(-1.0), 1e-12);
    for (int i = 0; i < 100; ++i)
        follower.step(0.05, c, false);
    EXPECT_NEAR(follower.level(), 1, 1e-9);
    follower.readSilence();
    follower.step(0.32, c, false);
    EXPECT_NEAR(follower.level(), std::exp(-1.0), 1e-6);
}

TEST(VoiceFollower, StillFreezesMotionButKeepsEasing)
{
    VoiceFollower follower;
    FollowerConfig c = config();
    follower.readLevel(0.8, 1);
    follower.step(0.1, c, false);
    const double clock = follower.clock(), t = follower.t(), drive = follower.drive();
    const double level = follower.level();
    const VoiceInput out = follower.step(0.1, c, true);
    EXPECT_EQ(follower.clock(), clock);
    EXPECT_EQ(follower.t(), t);
    EXPECT_EQ(follower.drive(), drive);
    EXPECT_GT(follower.level(), level);
    // The breath is fixed at 0.5: idle amount 0.5 × 0.1.
    EXPECT_NEAR(out.level, follower.level() + (1 - follower.level()) * 0.05, 1e-12);
}

TEST(VoiceFollower, ProcessingRisesFadesTheBreathAndCentresThePan)
{
    VoiceFollower follower;
    FollowerConfig c = config();
    c.processing = true;
    c.direction = 1;
    follower.setHeard(0.5);
    follower.step(0.35, c, false);
    EXPECT_NEAR(follower.proc(), 1 - std::exp(-1.0), 1e-12);
    for (int i = 0; i < 200; ++i)
        follower.step(0.05, c, false);
    EXPECT_NEAR(follower.out().level, follower.level(), 1e-6); // no idle breathing left
    EXPECT_NEAR(follower.pan(), 0, 1e-9);
}

TEST(VoiceFollower, PanFollowsTheClampedDirectionOnlyWhileHeard)
{
    VoiceFollower follower;
    FollowerConfig c = config();
    c.direction = 3;
    follower.readLevel(1, 1);
    for (int i = 0; i < 300; ++i) {
        follower.readLevel(1, 1);
        follower.step(0.02, c, false);
    }
    EXPECT_GT(follower.heard(), 0.06);
    EXPECT_NEAR(follower.pan(), 1, 0.02);
    c.direction.reset();
    for (int i = 0; i < 300; ++i)
        follower.step(0.02, c, false);
    EXPECT_NEAR(follower.pan(), 0, 0.02);
}

TEST(VoiceFollower, IdleSpinSettlesOnTheNextWholeTurn)
{
    VoiceFollower follower;
    FollowerConfig c = config();
    follower.setSpin(TAU - 0.1);
    follower.step(0.1, c, false);
    EXPECT_NEAR(follower.spin(), TAU - 0.1 + 0.1 * 0.06, 1e-9);
    for (int i = 0; i < 2000; ++i)
        follower.step(0.05, c, false);
    EXPECT_NEAR(follower.spin(), TAU, 1e-6);
    EXPECT_LE(follower.spin(), TAU + 1e-9);
    // Far from a whole turn the speed is capped at 0.3 rad/s.
    VoiceFollower far;
    far.setSpin(1);
    far.step(0.1, c, false);
    EXPECT_NEAR(far.spin(), 1.03, 1e-9);
}

TEST(VoiceFollower, LevelSourceMakesTwoHumps)
{
    VoiceFollower follower;
    follower.readLevel(2, 0.5); // clamped to 1, then scaled
    EXPECT_EQ(follower.rawLevel(), 0.5);
    EXPECT_EQ(follower.rawBands().x, 0.5);
    const auto& bins = follower.rawSpectrum();
    // At clock 0 the humps sit at x = 0.28 and 0.64 + 0.1 sin(1).
    EXPECT_GT(bins[4], bins[0]);
    EXPECT_GT(bins[4], bins[7]);
    EXPECT_EQ(follower.floors()[0], 1.0);
}
