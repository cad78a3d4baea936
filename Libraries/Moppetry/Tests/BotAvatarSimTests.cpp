/*
 * Replays the avatar simulation and its random generator from fixed seeds and compares the numbers
 * they give. The tests steer a simulation with setState, setPointer, setJump and poke, advance it
 * with update, then read back the pose, the jump and the generator state. Where random draws
 * matter, a separate Mulberry32 started from the same word supplies the expected values, so the
 * order and number of draws are under test too. The last tests work poses out from formulas and
 * constants repeated here, so a deliberate change to the simulation's motion has to be made in
 * both places.
 */
#include "Moppetry/BotAvatarSim.h"
#include "Moppetry/Mulberry32.h"

#include "Support/NodeOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

using namespace Moppetry;
using pemblit::testsupport::NodeOracle;

namespace {

double weightSum(const BotAvatarPose& pose) { return pose.w[0] + pose.w[1] + pose.w[2]; }

// Plays a fixed script and keeps the pose after each frame. The simulation is taken by value, so
// the caller's own object does not advance. The poke and mood changes are tied to frame numbers: a
// run needs more than 700 frames to reach the sleeping part.
std::vector<BotAvatarPose> run(BotAvatarSim sim, int frames, double dt) {
    std::vector<BotAvatarPose> poses;
    for (int i = 0; i < frames; ++i) {
        if (i == 200) sim.poke();
        if (i == 400) sim.setState(BotAvatarState::working, false);
        if (i == 700) sim.setState(BotAvatarState::sleeping, false);
        // The last argument is 0 up to frame 100 and 1 from frame 101, so a run covers both
        // settings while the pointer keeps swinging.
        sim.setPointer(std::sin(i * 0.01), 0.3, i > 100 ? 1 : 0);
        sim.update(dt);
        poses.push_back(sim.pose());
    }
    return poses;
}

} // namespace

TEST(Mulberry32, MatchesThePublishedGenerator) {
    if (!NodeOracle::available()) GTEST_SKIP() << "node is not installed";
    // Seventeen significant digits are enough to carry a double through text and back unchanged,
    // so printing costs no precision in the comparison.
    const auto result = NodeOracle::evaluate(R"(
        function mulberry32(a) { return function() {
            a |= 0; a = a + 0x6D2B79F5 | 0;
            var t = Math.imul(a ^ a >>> 15, 1 | a);
            t = t + Math.imul(t ^ t >>> 7, 61 | t) ^ t;
            return ((t ^ t >>> 14) >>> 0) / 4294967296; } }
        for (const seed of [1, 123456789, 4294967295]) {
            const r = mulberry32(seed); const out = [];
            for (let i = 0; i < 5; i++) out.push(r().toPrecision(17));
            console.log(out.join(' '));
        })");
    ASSERT_TRUE(result.ok());
    std::istringstream lines(result.output);
    // The script prints one line per seed in this same order; the two seed lists must stay in
    // step, since the stream is read straight through.
    for (uint32_t seed : {1u, 123456789u, 4294967295u}) {
        Mulberry32 generator{seed};
        for (int i = 0; i < 5; ++i) {
            double expected;
            lines >> expected;
            EXPECT_DOUBLE_EQ(generator.next(), expected) << seed << " draw " << i;
        }
    }
}

TEST(BotAvatarSim, SameSeedAndCallsGiveTheSameAnimation) {
    const auto a = run(BotAvatarSim(0.42, BotAvatarState::default_), 1000, 1 / 60.0);
    const auto b = run(BotAvatarSim(0.42, BotAvatarState::default_), 1000, 1 / 60.0);
    const auto c = run(BotAvatarSim(0.43, BotAvatarState::default_), 1000, 1 / 60.0);
    ASSERT_EQ(a.size(), b.size());
    // The neighbouring seed may give equal poses on some frames, so one differing frame in the
    // whole run is enough.
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i], b[i]) << "frame " << i;
        EXPECT_NEAR(weightSum(a[i]), 1, 1e-12) << "frame " << i;
        differs = differs || !(a[i] == c[i]);
    }
    EXPECT_TRUE(differs);
}

TEST(BotAvatarSim, SeedingSteps) {
    // 0.999999 x 1e6 = 999999; + 1 = 1000000 = the low word; the generator is 1000000 x 0x9E3779B1.
    BotAvatarSim sim(0.999999, BotAvatarState::default_);
    // The product is taken in unsigned 32-bit arithmetic, which keeps only the low 32 bits. A
    // wider or signed type would start the generator elsewhere.
    Mulberry32 expected{uint32_t(1000000u * 0x9E3779B1u)};
    const double firstDraw = expected.next();
    EXPECT_DOUBLE_EQ(sim.time(), 10 * firstDraw);

    // A scaled seed of 2^32 - 1 wraps the word to 0, which starts the generator at 1.
    const double wrapping = 4294967295.0 / 1'000'000;
    BotAvatarSim wrapped(wrapping, BotAvatarState::default_);
    Mulberry32 one{1};
    EXPECT_DOUBLE_EQ(wrapped.time(), 10 * one.next());

    // A long step advances time by 0.05 at most.
    const double t0 = sim.time();
    sim.update(0.2);
    EXPECT_DOUBLE_EQ(sim.time(), t0 + 0.05);
}

TEST(BotAvatarSim, JumpsFollowTheSettings) {
    BotAvatarSim sim(0.1, BotAvatarState::default_);
    BotAvatarJumpConfig never = BotAvatarJumpConfig::defaults();
    // An interval of 0 turns spontaneous jumps off by putting the next one at infinity; the loop
    // then confirms it over 30 simulated seconds. A poke still works.
    never.every = 0;
    sim.setJump(never);
    EXPECT_TRUE(std::isinf(sim.flipAt()));
    for (int i = 0; i < 60 * 30; ++i) sim.update(1 / 60.0);
    EXPECT_FALSE(sim.jumping());

    sim.poke();
    EXPECT_TRUE(sim.jumping());
    EXPECT_TRUE(sim.flipPoked());
    const double duration = never.time + 2 * never.clickSquashTime + 0.05;
    EXPECT_DOUBLE_EQ(sim.flip().duration, duration);
    // Early in the jump a tap changes nothing; late in it a tap restarts the jump.
    while (sim.flip().p < 0.3) sim.update(1 / 120.0);
    // A copy serves as the snapshot. Comparing the generator state as well as p shows that the
    // ignored tap used up no random draw, which would shift all later motion.
    const BotAvatarSim before = sim;
    sim.poke();
    EXPECT_DOUBLE_EQ(sim.flip().p, before.flip().p);
    EXPECT_EQ(sim.generatorState(), before.generatorState());
    while (sim.flip().p < 0.7) sim.update(1 / 120.0);
    // By now p is at least 0.7, and the restart shows at once as p = 0, before any further update.
    sim.poke();
    EXPECT_EQ(sim.flip().p, 0);

    // The jump lifts the body and spins it once, then lands.
    double highest = 0, maxWhirl = 0;
    while (sim.jumping()) {
        sim.update(1 / 120.0);
        // Screen y grows downwards, so a lift is a negative y and is negated to get a height.
        highest = std::max(highest, -sim.pose().y);
        maxWhirl = std::max(maxWhirl, sim.pose().whirl);
    }
    EXPECT_GT(highest, 20);
    EXPECT_GT(maxWhirl, 0.9);
}

TEST(BotAvatarSim, SpontaneousJumpsOnlyInTheDefaultMood) {
    for (BotAvatarState mood : {BotAvatarState::working, BotAvatarState::sleeping}) {
        BotAvatarSim sim(0.3, mood);
        for (int i = 0; i < 60 * 40; ++i) {
            sim.update(1 / 60.0);
            ASSERT_FALSE(sim.jumping()) << rawValue(mood);
        }
        BotAvatarSim back = sim;
        back.setState(BotAvatarState::default_, false);
        // The next jump is scheduled 0.6 x every x [0.625, 1.375) from now.
        const double gap = back.flipAt() - back.time();
        EXPECT_GE(gap, 0.6 * 8 * 0.625);
        EXPECT_LT(gap, 0.6 * 8 * 1.375);
    }
    BotAvatarSim idle(0.3, BotAvatarState::default_);
    bool jumped = false;
    // The first jump is due within 6.6 s of the start, so 40 simulated seconds leave ample room;
    // the loop ends at the first jump.
    for (int i = 0; i < 60 * 40 && !jumped; ++i) {
        idle.update(1 / 60.0);
        jumped = idle.jumping();
    }
    EXPECT_TRUE(jumped);
}

TEST(BotAvatarSim, MoodChanges) {
    BotAvatarSim sim(0.5, BotAvatarState::default_);
    sim.setState(BotAvatarState::working, false);
    EXPECT_DOUBLE_EQ(sim.transitionDuration(), 0.45);
    sim.update(0.1);
    // Taken after the first change has begun to blend, so a repeated call that restarted the blend
    // or drew again would show against it.
    const BotAvatarSim once = sim;
    sim.setState(BotAvatarState::working, false); // same mood, not immediate: nothing
    EXPECT_EQ(sim.generatorState(), once.generatorState());
    EXPECT_EQ(sim.transition(), once.transition());

    sim.setState(BotAvatarState::sleeping, false);
    EXPECT_DOUBLE_EQ(sim.transitionDuration(), 1.4);
    // 200 frames are about 3.3 s, well past the 1.4 s blend, so the sleeping weight has settled at
    // 1.
    for (int i = 0; i < 200; ++i) sim.update(1 / 60.0);
    EXPECT_NEAR(sim.pose().w[2], 1, 1e-12);
    sim.setState(BotAvatarState::working, false);
    EXPECT_DOUBLE_EQ(sim.transitionDuration(), 0.8); // leaving sleep always takes 0.8 s
    sim.setState(BotAvatarState::sleeping, true);
    // An immediate change sets the weights at once, so the pose is read without an update in
    // between.
    EXPECT_EQ(sim.pose().w, (std::array<double, 3>{0, 0, 1}));

    // While asleep no blink or dart starts: the eyes stay as they are.
    for (int i = 0; i < 600; ++i) {
        sim.update(1 / 60.0);
        ASSERT_EQ(sim.pose().blinkL, 0);
    }
}

TEST(BotAvatarSim, WinksCloseOneEyeAndRestPosesMatchTheMoods) {
    bool winked = false;
    // Whether a wink turns up depends on the seed, so seeds are tried in steps of 0.01 until one
    // gives a wink. That seed still plays its full 20 s, which checks its later winks as well.
    for (double seed = 0; seed < 1 && !winked; seed += 0.01) {
        BotAvatarSim sim(seed, BotAvatarState::default_);
        for (int i = 0; i < 60 * 20; ++i) {
            sim.update(1 / 60.0);
            const auto& p = sim.pose();
            if ((p.blinkL > 0.1) != (p.blinkR > 0.1)) {
                winked = true;
                // One eye past 0.1 and the other not counts as a wink; the open eye must then be
                // exactly 0, not just nearly open.
                EXPECT_TRUE(p.blinkL == 0 || p.blinkR == 0);
            }
        }
    }
    EXPECT_TRUE(winked);

    const BotAvatarPose sleeping = BotAvatarPose::rest(BotAvatarState::sleeping);
    // This is -16 degrees in radians: 16 x pi / 180 = 0.27925.
    EXPECT_DOUBLE_EQ(sleeping.pitch, -0.2792526803190927);
    EXPECT_EQ(sleeping.y, 3);
    EXPECT_EQ(sleeping.lookY, 1);
    EXPECT_EQ(sleeping.w, (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(BotAvatarPose::rest(BotAvatarState::default_), BotAvatarPose());
}

TEST(BotAvatarSim, SquashPulseShapes) {
    for (BotAvatarSquashEase ease : allBotAvatarSquashEases) {
        EXPECT_EQ(squashPulse(ease, 0), 0);
        EXPECT_EQ(squashPulse(ease, 1), 0);
        EXPECT_NEAR(squashPulse(ease, 0.999), 0, 1e-3); // the taper closes every curve
    }
    EXPECT_NEAR(squashPulse(BotAvatarSquashEase::pulse, 2.0 / 7), 1, 1e-12); // 0.25 x 4 x e^0
    EXPECT_NEAR(squashPulse(BotAvatarSquashEase::soft, 0.5), 1, 1e-12);
    EXPECT_NEAR(squashPulse(BotAvatarSquashEase::sharp, 0.5), 0.25, 1e-12);
}

// Values worked out from the documented formulas, one step at a time, with the constants written
// here again: a wrong constant or an extra or missing draw in the simulation fails these.
namespace {

constexpr double pi = 3.14159265358979323846;

// Cubic ease whose halves meet at 0.5. For u = 0.6 it gives 1 - 0.8^3 / 2 = 0.744.
double easeInOut(double u) { return u < 0.5 ? 4 * u * u * u : 1 - std::pow(2 - 2 * u, 3) / 2; }
// The clamp matters to callers that pass a progress outside 0 to 1: they get exactly 0 or 1.
double smoothOf(double u) { u = std::clamp(u, 0.0, 1.0); return u * u * (3 - 2 * u); }

} // namespace

TEST(BotAvatarSim, FirstFrameMatchesTheFormulasWorkedByHand) {
    BotAvatarSim sim(0.25, BotAvatarState::default_);
    // floor(0.25 x 1e6) + 1 = 250001, times the golden-ratio word.
    Mulberry32 g{uint32_t(250001u * 0x9E3779B1u)};
    double r[20];
    // Indexed from 1 so that r[n] is the nth draw; r[0] stays unset and must not be read. Draws 1
    // to 9 belong to construction, 10 to 19 to the first frame.
    for (int i = 1; i <= 19; ++i) r[i] = g.next();

    const double t0 = 10 * r[1];
    EXPECT_DOUBLE_EQ(sim.time(), t0);
    // Seeding drew flipAt with k = 1 (r5); entering the default mood draws it again with k = 0.6.
    EXPECT_DOUBLE_EQ(sim.flipAt(), t0 + 0.6 * 8 * (0.625 + 0.75 * r[9]));

    const double dt = 1 / 60.0;
    sim.update(dt);
    const double t = t0 + dt;
    // Each wander draws a target and a hold; the angles are springs (omega = 1.6 x rate) started at rest.
    auto spring = [&](double amp, double rate, double draw) {
        const double omega = 1.6 * rate;
        return dt * dt * omega * omega * amp * (2 * draw - 1);
    };
    // Targets use the even draws from r[10] to r[18]; the odd ones after them are the holds, which
    // do not affect this first frame.
    const double yaw = spring(0.6283185307179586, 3, r[10]);
    const double pitch = spring(0.17453292519943295, 2.6, r[12]);
    const double roll = spring(0.08726646259971647, 2, r[14]);
    // The gaze closes a fixed share of its distance per step, here 1 - e^(-14/60), about 21%,
    // starting from 0.
    const double lookX = 3.6 * (2 * r[16] - 1) * (1 - std::exp(-14 * dt));
    const double lookY = 2.4 * (2 * r[18] - 1) * (1 - std::exp(-14 * dt));
    const double baseYaw = (1 - std::exp(-5 * dt)) * yaw;
    const double breath = std::sin(2 * pi * (r[3] + dt / 3.6));
    // The squash follows how fast the body turns, capped at 0.22. It also starts at rest, so one
    // step covers 0.6 x 256 / 3600, about 4.3%, of the target.
    const double jellyTarget = std::min(std::abs(baseYaw) / dt * 0.055, 0.22);
    const double jelly = 0.6 * dt * dt * 256 * jellyTarget;

    const BotAvatarPose& pose = sim.pose();
    EXPECT_NEAR(pose.yaw, baseYaw, 1e-15);
    EXPECT_NEAR(pose.pitch, pitch, 1e-15);
    EXPECT_NEAR(pose.roll, roll, 1e-15);
    EXPECT_NEAR(pose.lookX, lookX, 1e-12);
    EXPECT_NEAR(pose.lookY, lookY, 1e-12);
    EXPECT_NEAR(pose.y, 2 * std::sin(2 * pi * t / 3.4), 1e-12);
    EXPECT_NEAR(pose.breath, breath, 1e-12);
    EXPECT_NEAR(pose.sx, (1 + 0.008 * breath) * (1 + jelly), 1e-12);
    EXPECT_NEAR(pose.sy, (1 + 0.012 * breath) * (1 - 0.55 * jelly), 1e-12);
    EXPECT_EQ(pose.blinkL, 0); // the first blink comes at least a second in
    // g has made 19 draws, so equal states mean the simulation has made exactly 19 since it was
    // seeded.
    EXPECT_EQ(sim.generatorState(), g.a) << "the frame drew exactly the ten wander values";
}

TEST(BotAvatarSim, MoodBlendsFollowTheirEasesByHand) {
    // The elapsed time is steps x 0.05 s, the longest step the simulation takes in full. The
    // weight index is 0 for default, 1 for working and 2 for sleeping.
    struct Case {
        const char* name;
        BotAvatarState from, to;
        int steps; // of 0.05 s
        size_t weight;
        double expected;
    };
    // Both cosine cases stop a quarter of the way: 7 x 0.05 / 1.4 = 0.25 and 4 x 0.05 / 0.8 =
    // 0.25, which gives about 0.146.
    const double soft = 0.5 - 0.5 * std::cos(pi * 0.25);
    const Case cases[] = {
        {"to working, cubic over 0.45 s", BotAvatarState::default_, BotAvatarState::working, 2, 1,
         easeInOut(0.1 / 0.45)},
        {"to default, cubic over 0.5 s, past the middle", BotAvatarState::working, BotAvatarState::default_, 6, 0,
         easeInOut(0.6)},
        {"to sleeping, cosine over 1.4 s", BotAvatarState::default_, BotAvatarState::sleeping, 7, 2, soft},
        {"out of sleeping, cosine over 0.8 s", BotAvatarState::sleeping, BotAvatarState::working, 4, 1, soft},
    };
    for (const Case& c : cases) {
        BotAvatarSim sim(0.5, c.from);
        sim.setState(c.to, false);
        for (int i = 0; i < c.steps; ++i) sim.update(0.05);
        EXPECT_NEAR(sim.pose().w[c.weight], c.expected, 1e-12) << c.name;
    }
}

TEST(BotAvatarSim, TappedJumpArcMatchesTheFormulasByHand) {
    BotAvatarSim sim(0.7, BotAvatarState::default_);
    // Without spontaneous jumps, the only jump in this run is the tapped one, whose timings the
    // formulas below assume.
    sim.setJump({.every = 0});
    sim.poke();
    // A tap: 0.24 s crouch, 0.68 s in the air, 0.24 s squash and 0.05 s more.
    EXPECT_DOUBLE_EQ(sim.flip().duration, 0.68 + 2 * 0.24 + 0.05);
    std::vector<double> checked;
    while (sim.jumping()) {
        sim.update(1 / 60.0);
        if (!sim.jumping()) break;
        // Seconds since the tap, less the crouch, as a share of the air time. At p = 0.5 that is
        // (0.605 - 0.24) / 0.68, about 0.54. Crouch and landing fall outside 0 to 1 and are
        // skipped.
        const double e = (sim.flip().p * sim.flip().duration - 0.24) / 0.68;
        if (e <= 0 || e >= 1) continue;
        const double arc = std::sin(pi * e);
        const double bob = 2 * std::sin(2 * pi * sim.time() / 3.4);
        ASSERT_NEAR(sim.pose().y, bob - 26 * arc, 1e-9) << "at " << e;
        // The swirl fades in between e = 0.1 and 0.26 and out between 0.66 and 0.9.
        const double whirl = smoothOf((e - 0.1) / 0.16) * (1 - smoothOf((e - 0.66) / 0.24));
        ASSERT_NEAR(sim.pose().whirl, whirl, 1e-12) << "at " << e;
        // The angle reaches 1.5 + 0.9 = 2.4 turns at e = 1; halfway it is 0.75 + 0.45 = 1.2 turns.
        ASSERT_NEAR(sim.pose().whirlAngle, (1.5 * e + 0.9 * easeInOut(e)) * 2 * pi, 1e-12) << "at " << e;
        checked.push_back(e);
    }
    // About 40 frames fall within 0.68 s at 60 a second; this count keeps the test from passing
    // with the checks skipped.
    EXPECT_GT(checked.size(), 30u);
}
