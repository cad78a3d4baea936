/*
 * Checks the number helpers behind the orb's frames and the motion built on them, from scalar
 * functions, noise and projection to frame finishing, the edge spring and the lean against a wall.
 * Expected values are written out or rebuilt by a second formula, so a changed constant shows up
 * as a changed number. Exact comparison serves where a result must be a plain value or an
 * untouched copy, a tolerance where rounding enters. The lean tests start from one ring of known
 * position, while the spring test drives a single object through successive steps whose order
 * matters.
 */
#include "Vocarn/Engine/EdgeBounce.h"
#include "Vocarn/Engine/FrameMath.h"
#include "Vocarn/Engine/Lean.h"
#include "Vocarn/Engine/Sines.h"
#include "Vocarn/Engine/VoiceInput.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace Vocarn;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A ring of points around the centre of a 200-point canvas.
OrbFrame ring(double radius, int n = 64)
{
    // Point 0 lies at angle 0, so its x is 100 + radius; the lean tests rely on this when they
    // read pts[0] as 140 for radius 40.
    Stroke s;
    for (int i = 0; i < n; ++i) {
        s.pts.push_back(100 + radius * std::cos(TAU * i / n));
        s.pts.push_back(100 + radius * std::sin(TAU * i / n));
        s.a.push_back(1);
    }
    s.closed = true;
    OrbFrame frame;
    frame.strokes.push_back(s);
    return frame;
}

const LeanAmounts pushy{0.5, 0.3, 0.2, 1, 1, 1, 1, 1, 1};

} // namespace

TEST(FrameMath, ScalarTable)
{
    EXPECT_EQ(clamp01(-0.5), 0);
    EXPECT_EQ(clamp01(1.5), 1);
    EXPECT_EQ(lerp(2, 4, 0.25), 2.5);
    EXPECT_EQ(smoothstep(0, 1, 0.5), 0.5);
    EXPECT_EQ(smoothstep(0, 2, 3), 1);
    // Equal edges step instead of dividing by zero.
    EXPECT_EQ(smoothstep(1, 1, 0.5), 0);
    EXPECT_EQ(smoothstep(1, 1, 1), 1);
    // The fraction is measured from the floor, so negative input still lands in 0...1; truncation
    // would give -0.25.
    EXPECT_NEAR(frac(-0.25), 0.75, 1e-15);
    EXPECT_EQ(sinc(0), 1);
    // This is the form without π inside: sin(x) / x at π/2 is 1 / (π/2).
    EXPECT_NEAR(sinc(std::numbers::pi / 2), 2 / std::numbers::pi, 1e-15);
    EXPECT_NEAR(radiusScale(400, 0.5), std::sqrt(2.0), 1e-15);
    // The second argument is weighted by 78.233, hence 156.466 for 2.
    EXPECT_NEAR(hashD(1, 2), frac(std::sin(12.9898 + 156.466) * 43758.5453), 1e-12);
    EXPECT_EQ(roundHalfAway(2.5), 3);
    // Halves go away from zero on both sides; rounding to even would give 2 and -2.
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    const Vec3 d = fibDir(0, 1);
    EXPECT_NEAR(d.x, 1, 1e-15);
    EXPECT_NEAR(d.y, 0, 1e-15);
    EXPECT_NEAR(d.z, 0, 1e-15);
}

TEST(FrameMath, NoiseInterpolatesCornerHashes)
{
    // At whole coordinates the noise equals the hash of that corner, and halfway along one axis it
    // is the plain mean of two corners.
    EXPECT_NEAR(vnoise3(1, 2, 3), hash3(1, 2, 3), 1e-12);
    EXPECT_NEAR(vnoise3(1.5, 2, 3), (hash3(1, 2, 3) + hash3(2, 2, 3)) / 2, 1e-12);
    // The walk starts below zero so that cells on the negative side are covered as well.
    for (double x = -3; x < 3; x += 0.37) {
        const double n = vnoise3(x, x * 0.7, -x);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 1);
    }
}

TEST(FrameMath, ProjectorYawsAndTilts)
{
    // Arguments are yaw, tilt, centre x, centre y and scale: x = 1 lands at 100 + 50. The turned
    // case shows that z stays unscaled, at -1 and not -50.
    const Projector flat(0, 0, 100, 100, 50);
    const Vec3 p = flat(1, 0, 0);
    EXPECT_NEAR(p.x, 150, 1e-12);
    EXPECT_NEAR(p.y, 100, 1e-12);
    const Projector turned(std::numbers::pi / 2, 0, 100, 100, 50);
    const Vec3 q = turned(1, 0, 0); // yawed a quarter turn: now pointing away
    EXPECT_NEAR(q.x, 100, 1e-9);
    EXPECT_NEAR(q.z, -1, 1e-9);
}

TEST(FrameMath, SkinFieldAveragesToZeroOverTheSphere)
{
    for (double radius : {0.5, 1.75, 0.01}) {
        const SkinField field = skinField(0.3, 0.2, 1.7, radius);
        // fibDir spreads the directions almost evenly, so a plain mean stands in for the surface
        // integral; the tolerance covers what sampling leaves over.
        const int n = 20000;
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const Vec3 d = fibDir(i, n);
            sum += field(d.x, d.y, d.z);
        }
        EXPECT_NEAR(sum / n, 0, 2e-3) << radius;
    }
}

// The ring look's sines: close to std::sin everywhere (also where the reduction cancels, next to the
// multiples of π/2, and beyond the range the polynomials take), and the same bits in pairs as alone.
TEST(FrameMath, SinesFollowTheLibrarySine)
{
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(11);
    std::vector<double> x;
    std::uniform_real_distribution<double> wide(-2e5, 2e5), narrow(-8, 8), offset(-1e-9, 1e-9);
    for (int i = 0; i < 200000; ++i)
        x.push_back(i % 2 ? wide(random) : narrow(random));
    // Near even multiples of π/2 the sine itself is almost zero, so a tiny absolute slip in the
    // reduction becomes a large relative error.
    for (int k = -3000; k <= 3000; ++k)
        x.push_back(k * std::numbers::pi / 2 + offset(random));
    for (const double special : {0.0, -0.0, 1e-300, -1e-300, 1e5, -1e5, 1e5 + 1})
        x.push_back(special);
    std::vector<double> paired(x.size());
    sines(x.data(), paired.data(), x.size());
    double worst = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double expected = std::sin(x[i]);
        const double error = std::abs(paired[i] - expected) / std::max(std::abs(expected), 1e-300);
        // Differences up to 1e-300 count as none, since a relative error means nothing around an
        // expected value of zero.
        worst = std::max(worst, std::abs(paired[i] - expected) <= 1e-300 ? 0.0 : error);
        // Compares bits because == would accept 0.0 for -0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(paired[i]), std::bit_cast<std::uint64_t>(sine(x[i]))) << x[i];
    }
    EXPECT_LT(worst, 3e-16); // about an ulp
    for (const double notFinite : {inf, -inf, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(sine(notFinite)));
}

TEST(FrameMath, FinalizeDropsFaintDotsAndSortsStably)
{
    // The third value is the depth, the fourth the radius and the last the opacity. Opacity 0.019
    // is dropped and 0.02 kept; the rest sort by rising depth, and radius 0.1 is raised to the
    // given minimum of 0.3.
    const std::vector<Dot> dots{{0, 0, 2, 0.1, 0, 0.5}, {1, 0, 1, 1, 0, 0.019}, {2, 0, 1, 1, 0, 0.02},
                                {3, 0, 1, 1, 0, 1}};
    const OrbFrame frame = finalizeFrame(dots, {}, 0.3);
    ASSERT_EQ(frame.dots.size(), 3u);
    EXPECT_EQ(frame.dots[0].x, 2); // equal depths keep their order
    EXPECT_EQ(frame.dots[1].x, 3);
    EXPECT_EQ(frame.dots[2].x, 0);
    EXPECT_EQ(frame.dots[2].r, 0.3);
    EXPECT_FALSE(frame.contact);
    EXPECT_FALSE(frame.light);
    EXPECT_EQ(VoiceInput(), VoiceInput::silence());
    EXPECT_EQ(VoiceInput::silence().spectrum, std::vector<double>(16, 0.0));
}

TEST(EdgeBounce, SpringReturnsOnlyLandedUndershoot)
{
    EdgeBounce bounce;
    // Before the press is first reached no negative value comes out.
    EXPECT_EQ(bounce.step(1, 0.01), 0);
    double peak = 0;
    // One second of steps at 60 per second, enough for the spring to pass its target; the next
    // second must bring it back below. Both loops continue the same object, so neither can be
    // moved or run alone.
    for (int i = 0; i < 60; ++i)
        peak = std::max(peak, bounce.step(1, 1.0 / 60));
    EXPECT_GT(peak, 0); // overshoot
    bool sawNegative = false;
    for (int i = 0; i < 60; ++i)
        sawNegative |= bounce.step(1, 1.0 / 60) < 0;
    EXPECT_TRUE(sawNegative);
    // A release stops the rebound at once.
    const double released = bounce.step(0, 1.0 / 60);
    EXPECT_GE(released, 0);
    EdgeBounce still;
    EXPECT_EQ(still.step(0, 0), 0);
    EXPECT_EQ(still.step(1, std::nan("")), 0); // a broken clock is no time
}

TEST(Lean, ReachTable)
{
    EXPECT_EQ(leanReach({}, 200), 0);
    // 72 * 0.5 + 2 = 38. In the next line the third amount counts twice, 0.56 for 0.28, giving
    // ceil(81.36) + 2 = 84.
    EXPECT_EQ(leanReach(LeanAmounts{0.5, 0, 0}, 200), 38);
    EXPECT_EQ(leanReach(LeanAmounts{0.21, 0.36, 0.28}, 200), std::ceil(72 * (0.21 + 0.36 + 0.56)) + 2);
}

TEST(Lean, TinyPanOrNoAmountsLeaveTheFrame)
{
    const OrbFrame before = ring(40);
    // Both early exits must leave the points bit for bit as they were, hence the exact comparison
    // with the untouched copy. A canvas of size 0 is held to the same rule below.
    for (auto [pan, amounts] : {std::pair{0.001, pushy}, std::pair{1.0, LeanAmounts{}}}) {
        OrbFrame frame = before;
        leanFrame(frame, pan, 200, amounts, {10, 10}, 0);
        EXPECT_EQ(frame.strokes[0].pts, before.strokes[0].pts);
        EXPECT_FALSE(frame.contact);
    }
    OrbFrame degenerate = before;
    leanFrame(degenerate, 1, 0, pushy, {10, 10}, 0);
    EXPECT_EQ(degenerate.strokes[0].pts, before.strokes[0].pts);
}

TEST(Lean, WithoutAWallTheWholeShiftApplies)
{
    OrbFrame frame = ring(40);
    const LeanAmounts move{0.5, 0, 0};
    leanFrame(frame, 1, 200, move, {inf, inf}, 0);
    // A full pan moves the ring by 36, to 176; half a pan to the left moves it by 18, to 122.
    // Infinite room on both sides means there is no wall to hold it back.
    EXPECT_NEAR(frame.strokes[0].pts[0], 140 + 0.5 * 72, 1e-9);
    EXPECT_FALSE(frame.contact);
    OrbFrame left = ring(40);
    leanFrame(left, -0.5, 200, move, {inf, inf}, 0);
    EXPECT_NEAR(left.strokes[0].pts[0], 140 - 0.25 * 72, 1e-9);
}

TEST(Lean, WallStopsPressesAndRecordsTheContact)
{
    OrbFrame frame = ring(40);
    frame.light = FrameLight{};
    frame.light->cx = frame.light->cy = 100;
    // Zero room puts the wall at the canvas edge, x = 200, and a positive pan meets it on side 1.
    leanFrame(frame, 1, 200, pushy, {0, 0}, 0);
    ASSERT_TRUE(frame.contact);
    EXPECT_EQ(frame.contact->side, 1);
    EXPECT_GT(frame.contact->press, 0);
    EXPECT_LE(frame.contact->press, 1);
    EXPECT_LT(frame.contact->y0, frame.contact->y1);
    EXPECT_TRUE(frame.contact->lens);
    double rightmost = 0;
    for (size_t i = 0; i < frame.strokes[0].pts.size(); i += 2) {
        EXPECT_TRUE(std::isfinite(frame.strokes[0].pts[i]));
        rightmost = std::max(rightmost, frame.strokes[0].pts[i]);
    }
    EXPECT_LE(rightmost, 200 + 1e-6); // nothing passes the wall
    // The light has to travel with the body, or the shading would stay behind at the old centre.
    EXPECT_GT(frame.light->cx, 100);

    // Already past the wall: no shift (L = 0), full press.
    OrbFrame over = ring(99);
    leanFrame(over, 1, 200, pushy, {0, 0}, 0);
    ASSERT_TRUE(over.contact);
    EXPECT_EQ(over.contact->press, 1);
    // Depth scales with press and squash: at full press it is 39.6 times the squash amount.
    EXPECT_NEAR(over.contact->depth, 0.55 * 72 * 1 * pushy.squash, 1e-9);
}
