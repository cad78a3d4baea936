#include "Cirvane/Aura.h"
#include "Cirvane/AuraMono.h"

#include "Vocarn/Engine/FrameMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Cirvane;
using namespace Vocarn;

namespace {

// Tilted rings show their full radius along one axis.
double widest(const Stroke& s, double cx, double cy)
{
    double most = 0;
    for (int i = 0; i < s.pointCount(); ++i)
        most = std::max(most, std::hypot(s.pts[static_cast<size_t>(2 * i)] - cx, s.pts[static_cast<size_t>(2 * i + 1)] - cy));
    return most;
}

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
    settled.soft = 0.5;
    const OrbFrame a = auraMonoFrame(200, 1, settled, {});
    const OrbFrame b = auraMonoFrame(200, 7, settled, {});
    EXPECT_EQ(a.strokes[0].pts, b.strokes[0].pts);
    // Quiet (soft ≤ 0.1): the idle drift and sway move it.
    const OrbFrame c = auraMonoFrame(200, 1, VoiceInput::silence(), {});
    const OrbFrame d = auraMonoFrame(200, 7, VoiceInput::silence(), {});
    EXPECT_NE(c.strokes[0].pts, d.strokes[0].pts);
}

TEST(AuraMonoFrame, StrongPerspectiveStaysFinite)
{
    for (double persp : {0.0, 0.02, 1.0, 5.0}) {
        const OrbFrame frame = auraMonoFrame(200, 1, loud(), Options{{"persp", persp}});
        for (const Stroke& s : frame.strokes)
            for (double p : s.pts)
                ASSERT_TRUE(std::isfinite(p)) << persp;
    }
}
