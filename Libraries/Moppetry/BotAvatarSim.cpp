/*
 * Advances one avatar's animation by time steps and writes the result into a pose. The setters and
 * poke() mostly change targets and schedules, which update() then reads: it moves the clock,
 * blends the moods, runs the idle wander and pointer follow, then the timed events, and finally
 * adds everything up. Random choices come from one seeded sequence, so adding, removing or
 * reordering a draw() changes all the later behaviour of a given seed. Event times are points on
 * the simulation clock, and a negative event progress means idle.
 */
#include "Moppetry/BotAvatarSim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace Moppetry {

namespace {

constexpr double pi = std::numbers::pi;

double ease(double u) { return u < 0.5 ? 4 * u * u * u : 1 - std::pow(2 - 2 * u, 3) / 2; }
double smooth(double u) { return u * u * (3 - 2 * u); }
// std::clamp would pass NaN through, so it is mapped to 0 first.
double clamp01(double u) { return std::isnan(u) ? 0 : std::clamp(u, 0.0, 1.0); }

// Targets are picked within plus or minus amp and held for holdMin to holdMax seconds; rate sets
// how quickly the value follows.
struct WanderParams {
    double amp, holdMin, holdMax, rate;
};

// Rows: yaw, pitch, roll, lookX, lookY; columns: default, working, sleeping.
constexpr WanderParams wanderTable[5][3] = {
    {{0.6283185307179586, 1.1, 2.6, 3}, {0.2792526803190927, 0.9, 1.8, 4}, {0.12217304763960307, 3, 6, 0.7}},
    {{0.17453292519943295, 1.1, 2.6, 2.6}, {0.05235987755982989, 1.2, 2.4, 3}, {0.05235987755982989, 3, 6, 0.7}},
    {{0.08726646259971647, 1.6, 3.2, 2}, {0, 1, 2, 3}, {0.03490658503988659, 3, 6, 0.6}},
    {{3.6, 0.5, 2, 14}, {2, 0.5, 1.2, 12}, {0, 2, 4, 2}},
    {{2.4, 0.5, 2, 14}, {1, 0.5, 1.2, 12}, {0, 2, 4, 2}},
};

struct Rest {
    double pitch, roll, y, lookX, lookY;
};
constexpr Rest restTable[3] = {
    {0, 0, 0, 0, 0},
    {0.08726646259971647, 0, 0, 0, 0},
    {-0.2792526803190927, 0.10471975511965978, 3, 0, 1},
};
// Seconds to blend into each mood, indexed by state; waking from sleep uses its own time in
// setState.
constexpr double switchTo[3] = {0.5, 0.45, 1.4};

std::array<double, 3> oneHot(BotAvatarState state) {
    std::array<double, 3> w = {0, 0, 0};
    w[size_t(state)] = 1;
    return w;
}

// Covers the 0.2 * time lead before take-off, the flight itself, the landing delay, the landing
// squash and a small margin. A negative land must not shorten it.
double flipDuration(const BotAvatarJumpConfig& j) { return j.squashTime + 1.2 * j.time + std::max(j.land, 0.0) + 0.05; }

// Progress of a running event; ends it at 1.
void advance(BotAvatarSim::Event& event, double dt) {
    // A duration of zero or NaN completes the event in a single step rather than dividing by it.
    if (event.p < 0) return;
    event.p += event.duration > 0 ? dt / event.duration : 1;
    if (event.p >= 1) event.p = -1;
}

// Rises from 0.1 to 0.26, stays at 1 until 0.66 and is back to 0 at 0.9.
double envelope(double a) {
    return smooth(clamp01((a - 0.1) / 0.16)) * (1 - smooth(clamp01((a - 0.66) / 0.24)));
}

} // namespace

BotAvatarPose BotAvatarPose::rest(BotAvatarState state) {
    const Rest& r = restTable[size_t(state)];
    BotAvatarPose pose;
    pose.pitch = r.pitch;
    pose.roll = r.roll;
    pose.y = r.y;
    pose.lookX = r.lookX;
    pose.lookY = r.lookY;
    pose.w = oneHot(state);
    return pose;
}

// Squash strength at progress x of the pulse; outside 0 to 1, or for NaN, it is 0. The bouncy
// curve goes negative after its first swing, which stretches the body instead.
double squashPulse(BotAvatarSquashEase ease, double x) {
    if (!(x > 0) || x >= 1) return 0;
    double b = 0;
    switch (ease) {
    case BotAvatarSquashEase::sharp: b = (1 - x) * (1 - x); break;
    case BotAvatarSquashEase::pulse: b = 0.25 * (7 * x) * (7 * x) * std::exp(2 - 7 * x); break;
    case BotAvatarSquashEase::soft: b = std::pow(std::sin(pi * x), 2); break;
    case BotAvatarSquashEase::bouncy: b = std::exp(-3.15 * x) * std::sin(8.43 * x) / 0.596; break;
    }
    // Fades the last 15 percent so that each curve ends at 0 without a snap. At x = 0.925, f is
    // 0.5 and so is the factor.
    const double f = x > 0.85 ? 1 - (x - 0.85) / 0.15 : 1;
    return b * f * f * (3 - 2 * f);
}

BotAvatarSim::BotAvatarSim(double seed, BotAvatarState state) {
    m_yawW.spring = m_pitchW.spring = m_rollW.spring = true;
    m_flip = Event{-1, flipDuration(BotAvatarJumpConfig::defaults())};
    loadWanders();
    // The owner hands a seed in [0, 1]; anything unusable is a programming error.
    const double scaled = std::floor(seed * 1'000'000);
    // Converting a double outside the int64_t range is undefined, so such values have to stop
    // here.
    if (!std::isfinite(scaled) || std::abs(scaled) > 9.0e18) std::abort();
    const int64_t n = int64_t(scaled);
    const uint32_t s = uint32_t(uint64_t(n) + 1u);
    // Keeps zero out of the generator state: the multiplier is odd, so a nonzero s cannot wrap to
    // 0. Seed 0.5 gives s = 500001.
    m_rand.a = s == 0 ? 1u : s * 0x9E3779B1u;
    m_t = 10 * draw();
    draw(); // unused, keeps the order of later draws
    m_breathPhase = draw();
    m_blinkAt = m_t + 1 + 3 * draw();
    m_flipAt = nextFlip(m_t, 1);
    m_nodAt = m_t + 3 + 4 * draw();
    m_dartAt = m_t + 1 + 2 * draw();
    m_laughAt = m_t + 0.6 + 1.5 * draw();
    // Immediate mode bypasses the same-state return, so weights, wanders and the mood's schedule
    // are set whatever the starting state.
    setState(state, true);
}

// With every = 8 and k = 1 the next jump comes 5 to 11 seconds after from. Infinity switches
// automatic jumps off, and no number is drawn in that case; poke() still works.
double BotAvatarSim::nextFlip(double from, double k) {
    if (!(m_jump.every > 0)) return std::numeric_limits<double>::infinity();
    return from + k * m_jump.every * (0.625 + 0.75 * draw());
}

void BotAvatarSim::loadWanders() {
    Wander* wanders[5] = {&m_yawW, &m_pitchW, &m_rollW, &m_lookXW, &m_lookYW};
    for (int i = 0; i < 5; ++i) {
        const WanderParams& p = wanderTable[i][size_t(m_state)];
        wanders[i]->amp = p.amp;
        wanders[i]->holdMin = p.holdMin;
        wanders[i]->holdMax = p.holdMax;
        wanders[i]->rate = p.rate;
        // Makes the next update pick a target in the new range. Value and velocity are kept, so
        // the motion continues from where it is.
        wanders[i]->next = 0;
    }
}

void BotAvatarSim::reseed(double seed, BotAvatarState state) {
    const BotAvatarJumpConfig keep = m_jump;
    *this = BotAvatarSim(seed, state);
    m_jump = keep;
    // The constructor scheduled the jump with the default interval, so it is redrawn only when the
    // kept interval differs.
    if (m_jump.every != BotAvatarJumpConfig::defaults().every) m_flipAt = nextFlip(m_t, 1);
}

void BotAvatarSim::setState(BotAvatarState state, bool immediate) {
    if (state == m_state && !immediate) return;
    const BotAvatarState old = m_state;
    m_state = state;
    if (immediate) {
        m_pose.w = oneHot(state);
        m_tr = 1;
    } else {
        // Starting from the current weights keeps a change in the middle of another blend
        // continuous.
        m_wFrom = m_pose.w;
        m_tr = 0;
        m_trDuration = old == BotAvatarState::sleeping ? 0.8 : switchTo[size_t(state)];
        m_trSoft = old == BotAvatarState::sleeping || state == BotAvatarState::sleeping;
    }
    loadWanders();
    // The new mood's event is rescheduled because its old time may have passed while another mood
    // was active, and it would fire at once.
    switch (state) {
    case BotAvatarState::default_: m_flipAt = nextFlip(m_t, 0.6); break;
    case BotAvatarState::working: m_laughAt = m_t + 0.5 + 1.2 * draw(); break;
    case BotAvatarState::sleeping: m_nodAt = m_t + 2.5 + 4 * draw(); break;
    }
}

void BotAvatarSim::setJump(const BotAvatarJumpConfig& config) {
    const bool everyChanged = config.every != m_jump.every;
    m_jump = config;
    // Other changes leave the schedule alone. A jump under way uses the new values from the next
    // update but keeps the duration it started with.
    if (everyChanged) m_flipAt = nextFlip(m_t, 1);
}

void BotAvatarSim::setPointer(double x, double y, double strength) {
    auto axis = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.2, 1.2); };
    m_ptrTargetX = axis(x);
    m_ptrTargetY = axis(y);
    m_ptrTargetS = clamp01(strength);
}

void BotAvatarSim::poke() {
    // Pokes are ignored during the first 60 percent of a jump; later ones restart it.
    if (m_flip.p >= 0 && m_flip.p < 0.6) return;
    m_flipPoked = true;
    // The click squash counts twice, once as the wind-up and once as the landing pulse.
    m_flip.duration = m_jump.time + 2 * m_jump.clickSquashTime + std::max(m_jump.land, 0.0) + 0.05;
    m_flipSide = draw() < 0.5 ? -1 : 1;
    m_flip.p = 0;
    m_flipAt = nextFlip(m_t, 1.1);
}

void BotAvatarSim::update(double dt) {
    if (!(dt > 0)) dt = 0; // negative or NaN steps stand still
    // Limits the step for the spring integration below; the rest of a long gap is dropped, not
    // caught up.
    dt = std::min(dt, 0.05);
    m_t += dt;

    // Mood blend.
    if (m_tr < 1) {
        m_tr = std::min(m_tr + dt / m_trDuration, 1.0);
        const double e = m_trSoft ? 0.5 - 0.5 * std::cos(pi * m_tr) : ease(m_tr);
        const auto target = oneHot(m_state);
        for (size_t i = 0; i < 3; ++i) m_pose.w[i] = m_wFrom[i] + e * (target[i] - m_wFrom[i]);
    }
    const double wD = m_pose.w[0], wW = m_pose.w[1], wS = m_pose.w[2];
    // The weights sum to 1, so this is 1 minus the sleeping weight.
    const double awake = wD + wW;

    double restPitch = 0, restRoll = 0, restY = 0, restLookX = 0, restLookY = 0;
    for (size_t i = 0; i < 3; ++i) {
        restPitch += m_pose.w[i] * restTable[i].pitch;
        restRoll += m_pose.w[i] * restTable[i].roll;
        restY += m_pose.w[i] * restTable[i].y;
        restLookX += m_pose.w[i] * restTable[i].lookX;
        restLookY += m_pose.w[i] * restTable[i].lookY;
    }

    for (Wander* w : {&m_yawW, &m_pitchW, &m_rollW, &m_lookXW, &m_lookYW}) {
        if (m_t >= w->next) {
            w->target = w->amp * (2 * draw() - 1);
            w->next = m_t + w->holdMin + (w->holdMax - w->holdMin) * draw();
        }
        if (w->spring) {
            const double omega = 1.6 * w->rate;
            // Damping is 0.9 of critical, so the head overshoots slightly. Velocity is updated
            // before value, which keeps this integration steadier than the reverse order.
            w->vel += dt * (omega * omega * (w->target - w->value) - 1.8 * omega * w->vel);
            w->value += dt * w->vel;
        } else {
            // The exponential makes the approach independent of frame rate: two half steps cover
            // the same share of the gap as one full step.
            w->value += (w->target - w->value) * (1 - std::exp(-w->rate * dt));
        }
    }

    // Pointer follow.
    m_ptrS += (m_ptrTargetS - m_ptrS) * (1 - std::exp(-8 * dt));
    m_ptrX += (m_ptrTargetX - m_ptrX) * (1 - std::exp(-14 * dt));
    m_ptrY += (m_ptrTargetY - m_ptrY) * (1 - std::exp(-14 * dt));
    // At full pointer strength a quarter of the idle wander remains.
    const double m = 1 - 0.75 * m_ptrS;

    m_baseYaw += (1 - std::exp(-5 * dt)) * (m * m_yawW.value + m_ptrS * m_ptrX * 0.3839724354387525 - m_baseYaw);

    // Blinks.
    if (m_t >= m_blinkAt && m_blink.p < 0 && awake > 0.5) {
        m_blink.p = 0;
        bool chooseWink = true;
        // This is the second half of a double blink, which cannot request a third.
        if (m_blinkAgain) {
            m_blinkAgain = false;
        } else if (draw() < 0.22) {
            m_blinkAgain = true;
            m_wink = 0;
            m_blink.duration = 0.17;
            chooseWink = false;
        }
        if (chooseWink) {
            if (m_state == BotAvatarState::default_ && draw() < 0.14) {
                m_wink = draw() < 0.5 ? -1 : 1;
                m_blink.duration = 0.34;
            } else {
                m_wink = 0;
                m_blink.duration = 0.17;
            }
        }
        // The first blink of a pair lasts 0.17, so it is over before the second is due at 0.28.
        m_blinkAt = m_blinkAgain ? m_t + 0.28 : m_t + 2.2 + 2.6 * draw();
    }
    advance(m_blink, dt);
    const double blinkAmount = m_blink.p >= 0 ? std::sin(pi * m_blink.p) : 0;

    // Eye darts.
    if (m_t >= m_dartAt && m_dart.p < 0 && awake > 0.5) {
        const double r1 = draw(), r2 = draw(), r3 = draw(), r4 = draw();
        m_dartX = (2 * r1 - 1) * 4;
        m_dartY = (2 * r2 - 1) * 2;
        m_dart.duration = 0.25 + 0.45 * r3;
        m_dartAt = m_t + 1.2 + 2.6 * r4;
        m_dart.p = 0;
    }
    advance(m_dart, dt);
    double dartOffX = 0, dartOffY = 0;
    if (m_dart.p >= 0) {
        const double p = m_dart.p;
        // Moves out during the first 15 percent, holds until 80 percent, then returns.
        const double k = p < 0.15 ? p / 0.15 : p <= 0.8 ? 1 : (1 - p) / 0.2;
        dartOffX = m_dartX * k * awake;
        dartOffY = m_dartY * k * awake;
    }

    // Jumps.
    if (m_state == BotAvatarState::default_ && m_t >= m_flipAt && m_flip.p < 0) {
        m_flipPoked = false;
        m_flip.duration = flipDuration(m_jump);
        m_flipSide = draw() < 0.5 ? -1 : 1;
        m_flip.p = 0;
        m_flipAt = nextFlip(m_t, 1);
    }
    // Runs in every mood, so a jump started before a mood change still finishes.
    advance(m_flip, dt);
    double spinAngle = 0, lift = 0, lean = 0, jumpLaugh = 0, whirl = 0, whirlAngle = 0, jx = 1, jy = 1;
    if (m_flip.p >= 0) {
        const BotAvatarJumpConfig& j = m_jump;
        const double lead = m_flipPoked ? j.clickSquashTime : 0.2 * j.time;
        // Flight progress: negative during the lead, 0 to 1 in the air, above 1 after landing.
        // With time = 1 and lead = 0.2, 0.7 seconds in gives 0.5.
        const double e = j.time > 0 ? (m_flip.p * m_flip.duration - lead) / j.time : 1;
        const double a = clamp01(e);
        const double arc = std::sin(pi * a);
        // The angle drops to 0 when the event ends, which goes unseen only if spin is a whole
        // number of turns.
        spinAngle = j.spin * 2 * pi * ease(a);
        lift = j.height * arc;
        const double sqT = m_flipPoked ? j.clickSquashTime : j.squashTime;
        double K;
        if (e < 0) {
            // Elapsed share of the lead. Both wind-up curves reach 1 at take-off, where the flight
            // branch also starts at 1, so the squash does not jump.
            const double q = lead > 0 ? std::max(1 + e * j.time / lead, 0.0) : 0;
            K = m_flipPoked ? smooth(q) : std::exp(-std::pow((1 - q) / 0.11, 2));
        } else {
            // Seconds since the landing pulse began, which is land seconds after touchdown.
            const double d = j.time * (e - 1) - j.land;
            if (d > 0) K = sqT > 0 ? squashPulse(j.squashEase, d / sqT) : 0;
            else K = e < 0.2 ? std::exp(-std::pow(e / 0.11, 2)) : 0;
        }
        const double S = j.squash * K;
        // A full squash of 1 gives 1.16 wide and 0.82 high; stretch works the other way at the top
        // of the arc.
        jx = 1 + 0.16 * S - 0.06 * j.stretch * arc;
        jy = 1 - 0.18 * S + 0.09 * j.stretch * arc;
        lean = m_flipSide * j.lean * 0.017453292519943295 * arc;
        if (j.spin > 0) {
            jumpLaugh = std::max(arc, 0.0);
            whirl = std::max(envelope(a), 0.0);
            // Ends at 2.4 turns, not a whole number, but the envelope has already faded the whirl
            // out by then.
            whirlAngle = (1.5 * a + 0.9 * ease(a)) * 2 * pi;
        }
    }

    // Laughs while working.
    if (m_state == BotAvatarState::working && m_t >= m_laughAt && m_laughEv.p < 0) {
        m_laughEv.p = 0;
        const double r1 = draw(), r2 = draw();
        m_laughEv.duration = 0.6 + 0.5 * r1;
        m_laughAt = m_t + 1.6 + 2.2 * r2;
    }
    advance(m_laughEv, dt);
    double L = 0;
    if (m_laughEv.p >= 0) {
        const double p = m_laughEv.p;
        L = p < 0.18 ? p / 0.18 : p <= 0.78 ? 1 : (1 - p) / 0.22;
    }
    // The stronger laugh wins; adding them could exceed 1.
    const double laughTarget = std::max(jumpLaugh, L);

    // Nods while sleeping.
    if (m_state == BotAvatarState::sleeping && m_t >= m_nodAt && m_nod.p < 0) {
        m_nod.p = 0;
        m_nodAt = m_t + 4 + 4 * draw();
    }
    advance(m_nod, dt);
    double nodPitch = 0;
    if (m_nod.p >= 0) {
        const double p = m_nod.p;
        // Sinks slowly over 72 percent of the nod and comes back in the remaining 28.
        const double N = p < 0.72 ? ease(p / 0.72) : 1 - ease((p - 0.72) / 0.28);
        nodPitch = wS * N * -0.22689280275926285;
    }

    // The phase is accumulated because the period varies from 3.6 to 4.8 seconds with sleep;
    // computing it from m_t would make it jump as the weight changes.
    m_breathPhase += dt / (3.6 + 1.2 * wS);
    const double breath = std::sin(2 * pi * m_breathPhase);
    const double bob = 2 * std::sin(2 * pi * m_t / 3.4) * (1 - wS);

    // Jelly wobble after fast turns.
    double delta = m_baseYaw - m_prevYaw;
    // Wraps the turn into -pi to pi, so a step of 2 pi - 0.1 counts as -0.1.
    delta = std::fmod(std::fmod(delta + pi, 2 * pi) + 2 * pi, 2 * pi) - pi;
    const double jellyTarget = dt > 0 ? std::min(std::abs(delta) / dt * 0.055, 0.22) : 0;
    m_prevYaw = m_baseYaw;
    // Damping is 0.45 of critical, so the body wobbles a few times after a turn.
    m_jellyV += dt * (256 * (jellyTarget - m_jelly) - 14.4 * m_jellyV);
    m_jelly += dt * m_jellyV;
    // 0.6 * 0.28 is 0.168, so the cap joins without a step.
    const double jelly = m_jelly < 0.28 ? 0.6 * std::max(m_jelly, -0.08) : 0.168;

    BotAvatarPose& pose = m_pose;
    // The spin is added after m_baseYaw was measured, so jumps do not set off the wobble.
    pose.yaw = m_baseYaw + spinAngle;
    pose.pitch = restPitch + m * m_pitchW.value - 0.20943951023931956 * m_ptrY * m_ptrS + nodPitch;
    pose.roll = restRoll + m * m_rollW.value + lean;
    pose.x = 0;
    pose.y = restY + bob - lift;
    pose.sx = (jx + (0.008 + 0.014 * wS) * breath) * (1 + jelly);
    pose.sy = (jy + (0.012 + 0.02 * wS) * breath) * (1 - 0.55 * jelly);
    pose.eyeOpen = 1;
    // A wink of 1 leaves the left eye open, -1 the right; 0 closes both.
    pose.blinkL = m_wink == 1 ? 0 : blinkAmount;
    pose.blinkR = m_wink == -1 ? 0 : blinkAmount;
    pose.lookX = restLookX + m * m_lookXW.value + m_ptrS * 4.5 * m_ptrX + dartOffX;
    pose.lookY = restLookY + m * m_lookYW.value + m_ptrS * 3 * m_ptrY + dartOffY;
    pose.breath = breath;
    // Eased from its own previous value, so m_pose has to persist between updates.
    pose.laugh += (laughTarget - pose.laugh) * (1 - std::exp(-30 * dt));
    pose.whirl = whirl;
    pose.whirlAngle = whirlAngle;
}

} // namespace Moppetry
