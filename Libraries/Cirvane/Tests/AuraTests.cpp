/*
 * Checks the frames of both looks: counts, ranges and limits under default and extreme options,
 * then exact values worked out a second time inside the tests. The hand-worked tests repeat the
 * formulas and constants instead of calling shared code, so a change to a constant in either frame
 * maker has to be made here as well. Two inputs recur, plain silence and the fixed voice from
 * loud(). Results are compared exactly where the same arithmetic must repeat, and with a small
 * tolerance where it is written in another way.
 */
#include "Cirvane/Aura.h"
#include "Cirvane/AuraMono.h"

#include "Vocarn/Engine/FrameMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Cirvane;
using namespace Vocarn;

namespace {

// Tilted rings show their full radius along one axis.
double widest(const Stroke& s, double cx, double cy)
{
    // Points are stored as x, y pairs, hence the doubled index. A stroke without points gives 0.
    double most = 0;
    for (int i = 0; i < s.pointCount(); ++i)
        most = std::max(most, std::hypot(s.pts[static_cast<size_t>(2 * i)] - cx, s.pts[static_cast<size_t>(2 * i + 1)] - cy));
    return most;
}

// A fixed voice with distinct values in most fields, so that a mixed-up band or level shows in the
// results. Processing is left at its default, and tests that need it set it themselves.
VoiceInput loud()
{
    VoiceInput in;
    in.level = 0.8;
    in.bands = {0.7, 0.6, 0.5};
    in.soft = 0.7;
    in.softBands = {0.6, 0.5, 0.4};
    in.drive = 3.3;
    in.spin = 0.4;
    return in;
}

} // namespace

// At size 200 the scale factors for the line width are 1, so the defaults show directly in the
// frame. The alpha limits are the ends of the depth fade, 0.62 and 0.62 + 0.38.
TEST(AuraFrame, DefaultsCountsAndShape)
{
    const OrbFrame frame = auraFrame(200, 1.5, VoiceInput::silence(), {});
    ASSERT_EQ(frame.strokes.size(), 6u);
    for (const Stroke& s : frame.strokes) {
        EXPECT_TRUE(s.closed);
        EXPECT_EQ(s.pointCount(), 140);
        EXPECT_EQ(s.a.size(), 140u);
        EXPECT_FALSE(s.z);
        EXPECT_NEAR(s.w, 1.85, 1e-12);
        for (double a : s.a) {
            EXPECT_GE(a, 0.62);
            EXPECT_LE(a, 1.0);
        }
    }
    // Silence: rings around R = 200 × 0.28, only slightly bent.
    for (const Stroke& s : frame.strokes) {
        // The spacing alone puts the six rings between 0.95 and 1.05 of the radius; the wider
        // limits leave room for the bend that remains in silence.
        EXPECT_GT(widest(s, 100, 100), 56 * 0.9);
        EXPECT_LT(widest(s, 100, 100), 56 * 1.15);
    }
    ASSERT_TRUE(frame.light);
    EXPECT_FALSE(frame.tube);
    EXPECT_EQ(frame.light->stops.size(), 9u);
    EXPECT_NEAR(frame.light->r, 56, 1e-12);
    EXPECT_EQ(frame.light->glints.size(), 1u);
    EXPECT_NEAR(frame.light->halo, 0.5, 1e-12);
    EXPECT_TRUE(frame.dots.empty());
    EXPECT_FALSE(frame.contact);
}

// Both looks get the same options but have different lowest segment counts, 24 and 48. The cases
// cover values below both limits, a value between them, halves that round up (2.5 to 3 and 60.5 to
// 61) and plain values that pass unchanged.
TEST(AuraFrame, RingAndSegmentLimits)
{
    struct Case {
        double rings, segs;
        size_t ringCount;
        int ringPoints, monoPoints;
    } cases[] = {{0, 10, 1, 24, 48}, {0.4, 30, 1, 30, 48}, {2.5, 60.5, 3, 61, 61}, {4, 200, 4, 200, 200}};
    for (const Case& c : cases) {
        const Options opts{{"rings", c.rings}, {"segs", c.segs}};
        const OrbFrame ring = auraFrame(200, 0, loud(), opts);
        const OrbFrame mono = auraMonoFrame(200, 0, loud(), opts);
        ASSERT_EQ(ring.strokes.size(), c.ringCount) << c.rings;
        ASSERT_EQ(mono.strokes.size(), c.ringCount) << c.rings;
        EXPECT_EQ(ring.strokes[0].pointCount(), c.ringPoints);
        EXPECT_EQ(mono.strokes[0].pointCount(), c.monoPoints);
    }
}

// The frame maker keeps its working arrays from call to call: a frame depends on its inputs alone.
TEST(AuraFrame, KeptArraysLeaveNoTraceInTheNextFrame)
{
    const Options few{{"rings", 2}, {"segs", 30}}, many{{"rings", 6}, {"segs", 200}};
    const OrbFrame first = auraFrame(120, 0.7, loud(), few);
    // The call in between needs more rings and more segments, so the kept arrays grow and the
    // angle tables are rebuilt, then rebuilt again for the third call. Leftover points or stale
    // angles would show there.
    auraFrame(200, 3, VoiceInput::silence(), many);
    const OrbFrame again = auraFrame(120, 0.7, loud(), few);
    ASSERT_EQ(again.strokes.size(), first.strokes.size());
    for (size_t i = 0; i < first.strokes.size(); ++i) {
        // Exact equality is right here: the same inputs run through the same arithmetic.
        EXPECT_EQ(again.strokes[i].pts, first.strokes[i].pts);
        EXPECT_EQ(again.strokes[i].a, first.strokes[i].a);
    }
}

// Both frames share one time, so the differences come from the voice alone. Soft 0.7 takes the
// radius from 56 to 56 × 1.119, about 62.7.
TEST(AuraFrame, VoiceGrowsAndBrightensTheRings)
{
    const OrbFrame quiet = auraFrame(200, 2, VoiceInput::silence(), {});
    const OrbFrame heard = auraFrame(200, 2, loud(), {});
    EXPECT_GT(heard.light->r, quiet.light->r);
    EXPECT_GT(heard.light->intensity, quiet.light->intensity);
    for (const Stroke& s : heard.strokes)
        for (double p : s.pts)
            EXPECT_TRUE(std::isfinite(p));
    // A steep lean stands ring planes on their edge without breaking the maths.
    const OrbFrame steep = auraFrame(200, 2, loud(), Options{{"lean", TAU / 4 / 0.36}});
    for (const Stroke& s : steep.strokes)
        for (double p : s.pts)
            EXPECT_TRUE(std::isfinite(p));
}

// Covers the tube settings taken from the defaults, the ranges of depth and shade, and the point
// where idle movement ends.
TEST(AuraMonoFrame, TubeDepthsAndIdleTerms)
{
    const OrbFrame frame = auraMonoFrame(200, 1, VoiceInput::silence(), {});
    ASSERT_EQ(frame.strokes.size(), 2u);
    ASSERT_TRUE(frame.tube);
    EXPECT_FALSE(frame.light);
    EXPECT_EQ(frame.tube->saturation, 2);
    EXPECT_EQ(frame.tube->gradient, 0.69);
    EXPECT_EQ(frame.tube->colorBrightness, 0.9);
    EXPECT_EQ(frame.tube->positiveBrightness, 0.93);
    EXPECT_EQ(frame.tube->t, 1);
    for (const Stroke& s : frame.strokes) {
        EXPECT_TRUE(s.closed);
        EXPECT_EQ(s.pointCount(), 180);
        ASSERT_TRUE(s.z);
        EXPECT_EQ(s.z->size(), 180u);
        for (double z : *s.z) {
            EXPECT_GE(z, -1);
            EXPECT_LE(z, 1);
        }
        for (double a : s.a) {
            EXPECT_GE(a, 0);
            EXPECT_LE(a, 1);
        }
    }
    // soft ≥ 0.5 silences the idle sway: the figure no longer depends on t through it.
    VoiceInput settled;
    // At 0.5 the idle factor is exactly 0, not just small, so frames six seconds apart must match
    // exactly. Drive and spin are the same in both and would move the figure if they differed.
    settled.soft = 0.5;
    const OrbFrame a = auraMonoFrame(200, 1, settled, {});
    const OrbFrame b = auraMonoFrame(200, 7, settled, {});
    EXPECT_EQ(a.strokes[0].pts, b.strokes[0].pts);
    // Quiet (soft ≤ 0.1): the idle drift and sway move it.
    const OrbFrame c = auraMonoFrame(200, 1, VoiceInput::silence(), {});
    const OrbFrame d = auraMonoFrame(200, 7, VoiceInput::silence(), {});
    EXPECT_NE(c.strokes[0].pts, d.strokes[0].pts);
}

// A persp of 0 is raised to 0.02, so the first two cases share an eye distance of 50. With 1 the
// eye is one ring radius from the centre, and with 5 it is 0.2, inside the figure. The projection
// then limits the magnification to 20, which keeps points near or behind the eye finite.
TEST(AuraMonoFrame, StrongPerspectiveStaysFinite)
{
    for (double persp : {0.0, 0.02, 1.0, 5.0}) {
        const OrbFrame frame = auraMonoFrame(200, 1, loud(), Options{{"persp", persp}});
        for (const Stroke& s : frame.strokes)
            for (double p : s.pts)
                ASSERT_TRUE(std::isfinite(p)) << persp;
    }
}

// Exact values worked from the documented formulas, with their constants written here again.
TEST(AuraFrame, LightAndAlphasMatchTheFormulasByHand)
{
    // Processing is set to 0.5 so that its terms count: the radius shrinks by 3%, intensity gains
    // 0.25 and the halo factor becomes 1.3.
    VoiceInput in = loud();
    in.processing = 0.5;
    const double t = 3;
    const OrbFrame frame = auraFrame(400, t, in, {});
    const double half = 200;
    const double R = (1 - 0.06 * 0.5) * half * 0.56 * (1 + 0.7 * 0.17);
    // Level 0.8 and soft 0.7 average to 0.75.
    const double e = 0.5 * 0.8 + 0.5 * 0.7;
    ASSERT_TRUE(frame.light);
    const FrameLight& light = *frame.light;
    EXPECT_NEAR(light.r, R, 1e-12);
    EXPECT_NEAR(light.angle, 0.5 * std::sin(0.07 * t) - 1.9207963267948966 + 0.4 * std::sin(0.2 * 3.3) + 0.4, 1e-12);
    EXPECT_NEAR(light.intensity, 0.62 + 0.55 * e + 0.25, 1e-12);
    EXPECT_NEAR(light.halo, 1.3 * 0.5, 1e-12);
    EXPECT_NEAR(light.fringe, 0.016 + 0.012 * e, 1e-12);
    ASSERT_EQ(light.glints.size(), 1u);
    // The last 0.8 is twice the spin of 0.4; the gradient angle above takes the spin once.
    const double beta = 2.3 + 0.25 * std::sin(0.21 * t) + 0.8;
    EXPECT_NEAR(light.glints[0].x, half + R * std::cos(beta), 1e-9);
    EXPECT_NEAR(light.glints[0].y, half + R * std::sin(beta), 1e-9);
    EXPECT_NEAR(light.glints[0].r, 0.625 * R, 1e-12);
    EXPECT_NEAR(light.glints[0].a, 0.5 + 0.35 * e + 0.2, 1e-12);
    const double stops[9][4] = {{0, 255, 150, 90},   {0.12, 255, 110, 120}, {0.24, 255, 80, 170},
                                {0.4, 190, 80, 255}, {0.58, 90, 92, 255},   {0.74, 60, 132, 255},
                                {0.84, 170, 90, 255}, {0.93, 240, 104, 165}, {1, 255, 150, 90}};
    ASSERT_EQ(light.stops.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        const FrameLight::Stop& s = light.stops[i];
        // Comparing whole arrays reports all four numbers of a wrong stop together. The outer
        // brackets keep the commas from splitting the macro's arguments.
        EXPECT_EQ((std::array<double, 4>{s.offset, s.r, s.g, s.b}),
                  (std::array<double, 4>{stops[i][0], stops[i][1], stops[i][2], stops[i][3]}))
            << "stop " << i;
    }

    // The alpha of each point follows the ring's tilt: 0.62 at its far edge, 1 at its near one.
    ASSERT_EQ(frame.strokes.size(), 6u);
    // Line width grows with the root of the size, and 400 is twice the reference size of 200.
    EXPECT_NEAR(frame.strokes[0].w, std::sqrt(2.0) * 1.85, 1e-12);
    // An even and an odd ring, so that both turning directions are checked.
    for (int i : {0, 3}) {
        const double h2 = hashD(i, 3.1), h3 = hashD(i, 7.7), h1 = hashD(i, 2.1);
        const double sign = i % 2 == 0 ? -1 : 1;
        // The floor of 0.02 on the tilt is left out here, so this holds only for rings that tilt
        // further than that.
        const double T = 0.91 * (0.2 + 0.8 * h2) + 0.03 * std::sin(0.27 * t + 1.3 * i) + 0.08 * std::sin(0.35 * 3.3 + 1.7 * i);
        const double phi = h3 * TAU + sign * (0.05 * t + 0.16 * (h1 + 0.5) * 3.3);
        const double n = std::hypot(std::sin(T) * std::cos(phi), std::cos(T));
        const Stroke& s = frame.strokes[static_cast<size_t>(i)];
        // Quarter turns of a ring with the default 140 points.
        for (int j : {0, 35, 70, 105}) {
            const double theta = TAU * j / 140;
            const double pz = -std::sin(T) * std::cos(phi) / n * std::cos(theta) -
                              std::sin(T) * std::sin(phi) * std::cos(T) / n * std::sin(theta);
            const double alpha = 0.62 + 0.38 * std::clamp((pz / std::sin(T) + 1) / 2, 0.0, 1.0);
            EXPECT_NEAR(s.a[static_cast<size_t>(j)], alpha, 1e-12) << "ring " << i << " point " << j;
        }
    }
}

TEST(AuraMonoFrame, FirstPointMatchesTheFormulasByHand)
{
    struct Case {
        const char* name;
        double t, soft, drive, bandY;
    };
    // The two cases sit at the ends of the idle fade: soft 0 keeps the idle terms in full, and
    // soft 0.5 removes them while drive and the middle band bring in the voiced ones.
    const Case cases[] = {{"quiet: full idle sway and drift", 1, 0, 0, 0}, {"voiced: no idle terms", 0.5, 0.5, 1, 0.5}};
    for (const Case& c : cases) {
        VoiceInput in;
        in.soft = c.soft;
        in.drive = c.drive;
        in.softBands.y = c.bandY;
        const OrbFrame frame = auraMonoFrame(200, c.t, in, {});
        const double t = c.t, half = 100;
        const double R = half * 0.44 * (1 + c.soft * 0.08);
        const double q = std::clamp((c.soft - 0.1) / 0.4, 0.0, 1.0);
        const double I = 1 - q * q * (3 - 2 * q);
        const double B = 0.12 + 0.88 * std::clamp(c.soft * 1.85, 0.0, 1.0);
        const double F = c.drive * 2.1, P = 0.23 * F;
        // Ring 0 (U = 0), point 0 (theta = 0).
        const double alpha = I * 0.18 * std::sin(1.3 * t) + (0.22 + c.soft * 0.75) * (1 + 0.25 * std::sin(0.17 * F));
        const double beta = P + 0.4 * std::sin(0.11 * F);
        // At theta 0 each wave is reduced to its phase, and ring 0 adds no phase shift and no
        // shrink. The five terms are the two voiced waves, the band wave and the two idle waves.
        const double rho = 1 + 0.07 * B * 0.31 * std::sin(0.4 + 0.33 * F) * std::cos(0.41 * F) +
                           0.04 * B * 0.31 * std::sin(1 + 0.27 * F) * std::cos(0.8 - 0.35 * F) +
                           0.04 * 1.85 * c.bandY * std::cos(0.5 * F) +
                           I * 0.05 * std::sin(1.1 * t + 0.7) * std::cos(0.7 * t) +
                           0.6 * I * 0.05 * std::sin(1.5 * t + 1.9) * std::cos(-0.5 * t);
        const double height = 0.2 * B * 1.69 * std::sin(1.3 + 0.29 * F) * std::sin(0.37 * F) +
                              0.07 * B * 1.69 * std::sin(0.4 + 0.23 * F) * std::sin(2.1 - 0.31 * F);
        const Vec3 N{std::sin(alpha) * std::cos(beta), std::sin(alpha) * std::sin(beta), std::cos(alpha)};
        const double nr = std::hypot(N.x, N.z);
        const Vec3 U{std::cos(alpha) / nr, 0, -N.x / nr};
        // With cosine 1 and sine 0 the second basis vector drops out. U has no y part, so y comes
        // from the height alone.
        const Vec3 Q{N.x * height + U.x * rho, N.y * height, N.z * height + U.z * rho};
        // 50 is the eye distance, 1 / 0.02, for the default persp.
        const double s = 50 / (50 - Q.z);
        const double cx = half + std::sin(0.9 * t + 0.6) * I * 0.03 * R;
        const double cy = half + std::sin(0.7 * t + 2.1) * I * 0.03 * R;
        ASSERT_EQ(frame.strokes.size(), 2u) << c.name;
        const Stroke& ring = frame.strokes[0];
        EXPECT_NEAR(ring.pts[0], cx + s * R * Q.x, 1e-9) << c.name;
        EXPECT_NEAR(ring.pts[1], cy - s * R * Q.y, 1e-9) << c.name;
        ASSERT_TRUE(ring.z);
        EXPECT_NEAR((*ring.z)[0], 2 * std::clamp((Q.z + 1) / 2, 0.0, 1.0) - 1, 1e-12) << c.name;
        EXPECT_NEAR(ring.w, 1.7, 1e-12) << c.name;
    }
}
