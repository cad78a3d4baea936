#pragma once

#include "Moppetry/BotAvatarJumpConfig.h"
#include "Moppetry/BotAvatarPose.h"
#include "Moppetry/BotAvatarState.h"
#include "Moppetry/Mulberry32.h"

namespace Moppetry {

// The idle animation of one avatar: moods blended over time, wandering head and gaze, breathing,
// blinks, darts, jumps, laughs, nods, a jelly wobble, and looking toward the pointer. All randomness
// comes from one seeded generator, so one seed and call sequence always give the same animation.
// A plain value: copying it forks the animation.
class BotAvatarSim {
public:
    struct Event {
        double p = -1; // below 0 idle, else running progress
        double duration = 0;
    };

    struct Wander {
        double value = 0, vel = 0, target = 0, next = 0;
        double amp = 0, holdMin = 0, holdMax = 0, rate = 0;
        bool spring = false;
    };

    BotAvatarSim(double seed, BotAvatarState state);

    void reseed(double seed, BotAvatarState state);
    void setState(BotAvatarState state, bool immediate);
    void setJump(const BotAvatarJumpConfig& config);
    const BotAvatarJumpConfig& jumpConfig() const { return m_jump; }
    bool jumping() const { return m_flip.p >= 0; }
    void setPointer(double x, double y, double strength);
    void update(double dt);
    void poke();

    const BotAvatarPose& pose() const { return m_pose; }
    BotAvatarState state() const { return m_state; }

    // Read-outs for diagnostics and tests.
    double time() const { return m_t; }
    double flipAt() const { return m_flipAt; }
    const Event& flip() const { return m_flip; }
    bool flipPoked() const { return m_flipPoked; }
    double transitionDuration() const { return m_trDuration; }
    double transition() const { return m_tr; }
    uint32_t generatorState() const { return m_rand.a; }

private:
    double draw() { return m_rand.next(); }
    double nextFlip(double from, double k);
    void loadWanders();

    BotAvatarPose m_pose;
    BotAvatarState m_state = BotAvatarState::default_;
    Mulberry32 m_rand;
    double m_t = 0;
    std::array<double, 3> m_wFrom = {1, 0, 0};
    double m_tr = 1;
    double m_trDuration = 0.5;
    bool m_trSoft = false;
    Wander m_yawW, m_pitchW, m_rollW, m_lookXW, m_lookYW;
    Event m_blink{-1, 0.17};
    double m_blinkAt = 0;
    bool m_blinkAgain = false;
    int m_wink = 0;
    Event m_dart{-1, 0.12};
    double m_dartAt = 0;
    double m_dartX = 0, m_dartY = 0;
    Event m_flip;
    bool m_flipPoked = false;
    BotAvatarJumpConfig m_jump = BotAvatarJumpConfig::defaults();
    double m_flipAt = 0;
    double m_flipSide = 1;
    Event m_nod{-1, 1.7};
    double m_nodAt = 0;
    Event m_laughEv{-1, 0.8};
    double m_laughAt = 0;
    double m_prevYaw = 0, m_jelly = 0, m_jellyV = 0, m_breathPhase = 0;
    double m_ptrX = 0, m_ptrY = 0, m_ptrS = 0, m_ptrTargetX = 0, m_ptrTargetY = 0, m_ptrTargetS = 0;
    double m_baseYaw = 0;
};

// The easing curve of a landing squash at progress x in (0, 1).
double squashPulse(BotAvatarSquashEase ease, double x);

} // namespace Moppetry
