/*
 * Drives the beam with made-up times instead of the clock, so each step has an exact length and
 * the expected gather can be worked out by hand.
 */
#include "Pemblit/Presence/GlowBeam.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Pemblit;

namespace {

TEST(GlowBeam, FirstCallAndRestGiveNoMotion)
{
    GlowBeam beam;
    const auto first = beam.motion(true, 1000);
    EXPECT_EQ(first.gather, 0);
    EXPECT_EQ(first.heldLevel, 0);
    GlowBeam resting;
    for (double t = 0; t < 2; t += 1.0 / 30) {
        const auto m = resting.motion(false, 500 + t);
        EXPECT_EQ(m.gather, 0);
        EXPECT_EQ(m.offset, 0);
        EXPECT_EQ(m.stretch, 0);
        EXPECT_EQ(m.heldLevel, 0);
        EXPECT_EQ(m.cornerFollow, 0);
    }
}

TEST(GlowBeam, AStepCountsAtMostATenthOfASecond)
{
    GlowBeam beam;
    beam.motion(true, 100);
    beam.motion(true, 101);
    // The 1 s step counts as 0.1 s, so k = 0.1 × 2.5 = 0.25. The next step closes a quarter of the
    // remaining 0.75 and gives 0.4375.
    EXPECT_DOUBLE_EQ(beam.gather(), 0.25);
    beam.motion(true, 102);
    EXPECT_DOUBLE_EQ(beam.gather(), 0.25 + 0.75 * 0.25);
}

TEST(GlowBeam, GathersWithAFrameRateIndependentTimeConstant)
{
    // After 0.4 s at 60 or 10 frames a second the gather is close to 1 - 1/e either way.
    for (double fps : {60.0, 10.0}) {
        GlowBeam beam;
        const double start = 2000;
        beam.motion(true, start);
        for (int i = 1; i <= int(0.4 * fps); ++i)
            beam.motion(true, start + i / fps);
        // At 60 frames, 24 steps of k = 1/24 give about 0.640; at 10 frames, 4 steps of k = 0.25
        // give about 0.684. The target is 0.632, so the tolerance must cover 0.052.
        EXPECT_NEAR(beam.gather(), 1 - std::exp(-1.0), 0.06) << fps;
    }
    GlowBeam beam;
    double t = 3000;
    double maxStretch = 0, minStretch = 1;
    Glimmet::VoiceGlowMotion m;
    for (int i = 0; i < 30 * 20; ++i, t += 1.0 / 30) {
        m = beam.motion(true, t);
        // The first ten seconds let the gather settle; the stretch repeats about every 1.85 s, so
        // the rest covers several rounds.
        if (i > 30 * 10) {
            maxStretch = std::max(maxStretch, m.stretch);
            minStretch = std::min(minStretch, m.stretch);
        }
    }
    EXPECT_NEAR(m.gather, 1, 1e-6);
    EXPECT_NEAR(m.heldLevel, 0.55, 1e-6);
    EXPECT_NEAR(maxStretch, 0.35, 0.01);
    EXPECT_NEAR(minStretch, 0, 0.02);
    // The swing comes from the absolute clock.
    EXPECT_NEAR(m.offset, std::sin((t - 1.0 / 30) * 1.7) * 0.75 * m.gather, 1e-9);
}

} // namespace
