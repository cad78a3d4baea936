#include "Moppetry/BotAvatarSim.h"
#include "Moppetry/Mulberry32.h"

#include "Support/NodeOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

using namespace Moppetry;
using pemblit::testsupport::NodeOracle;

namespace {

double weightSum(const BotAvatarPose& pose) { return pose.w[0] + pose.w[1] + pose.w[2]; }

std::vector<BotAvatarPose> run(BotAvatarSim sim, int frames, double dt) {
    std::vector<BotAvatarPose> poses;
    for (int i = 0; i < frames; ++i) {
        if (i == 200) sim.poke();
        if (i == 400) sim.setState(BotAvatarState::working, false);
        if (i == 700) sim.setState(BotAvatarState::sleeping, false);
        sim.setPointer(std::sin(i * 0.01), 0.3, i > 100 ? 1 : 0);
        sim.update(dt);
        poses.push_back(sim.pose());
    }
    return poses;
}

} // namespace

TEST(Mulberry32, MatchesThePublishedGenerator) {
    if (!NodeOracle::available()) GTEST_SKIP() << "node is not installed";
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
    const BotAvatarSim before = sim;
    sim.poke();
    EXPECT_DOUBLE_EQ(sim.flip().p, before.flip().p);
    EXPECT_EQ(sim.generatorState(), before.generatorState());
    while (sim.flip().p < 0.7) sim.update(1 / 120.0);
    sim.poke();
    EXPECT_EQ(sim.flip().p, 0);

    // The jump lifts the body and spins it once, then lands.
    double highest = 0, maxWhirl = 0;
    while (sim.jumping()) {
        sim.update(1 / 120.0);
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
    const BotAvatarSim once = sim;
    sim.setState(BotAvatarState::working, false); // same mood, not immediate: nothing
    EXPECT_EQ(sim.generatorState(), once.generatorState());
    EXPECT_EQ(sim.transition(), once.transition());

    sim.setState(BotAvatarState::sleeping, false);
    EXPECT_DOUBLE_EQ(sim.transitionDuration(), 1.4);
    for (int i = 0; i < 200; ++i) sim.update(1 / 60.0);
    EXPECT_NEAR(sim.pose().w[2], 1, 1e-12);
    sim.setState(BotAvatarState::working, false);
    EXPECT_DOUBLE_EQ(sim.transitionDuration(), 0.8); // leaving sleep always takes 0.8 s
    sim.setState(BotAvatarState::sleeping, true);
    EXPECT_EQ(sim.pose().w, (std::array<double, 3>{0, 0, 1}));

    // While asleep no blink or dart starts: the eyes stay as they are.
    for (int i = 0; i < 600; ++i) {
        sim.update(1 / 60.0);
        ASSERT_EQ(sim.pose().blinkL, 0);
    }
}

TEST(BotAvatarSim, WinksCloseOneEyeAndRestPosesMatchTheMoods) {
    bool winked = false;
    for (double seed = 0; seed < 1 && !winked; seed += 0.01) {
        BotAvatarSim sim(seed, BotAvatarState::default_);
        for (int i = 0; i < 60 * 20; ++i) {
            sim.update(1 / 60.0);
            const auto& p = sim.pose();
            if ((p.blinkL > 0.1) != (p.blinkR > 0.1)) {
                winked = true;
                EXPECT_TRUE(p.blinkL == 0 || p.blinkR == 0);
            }
        }
    }
    EXPECT_TRUE(winked);

    const BotAvatarPose sleeping = BotAvatarPose::rest(BotAvatarState::sleeping);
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
