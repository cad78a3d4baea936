/*
 * Advances the glow by one time step and returns the values to draw. Level and bands are gated and
 * smoothed into a drive, which then sets width, flow, bend, height and glow; mood and hue drift
 * shape the colours. The followers, phase, clock and mood live in the engine between calls, so one
 * engine should be stepped in time order for one glow.
 */
#include "Glimmet/VoiceGlowEngine.h"

#include "Glimmet/OKLab.h"
#include "Glimmet/VoiceGlowStyle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Glimmet {

namespace {

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
// NaN is caught first because std::clamp would let it through.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
double smoothstep01(double s) { return s * s * (3 - 2 * s); }
// Exponential approach whose result depends on elapsed time and not on the frame count: after dt =
// tau about 63% of the gap is closed. A dt of 0 changes nothing, and the floor on tau avoids
// division by zero.
double ease(double x, double target, double dt, double tau)
{
    return x + (target - x) * (1 - std::exp(-dt / std::max(tau, 0.001)));
}

} // namespace

double VoiceGlowEngine::gate(double x, double th)
{
    // Written as a negation so that NaN also closes the gate.
    if (!(x > th))
        return 0;
    // The divisor is 1 - e^-3, which makes x = 1 land on 1. The curve rises fast and then
    // flattens: with th = 0.2, x = 0.6 gives about 0.82.
    const double q = (1 - std::exp(-3 * (x - th) / std::max(1 - th, 0.001))) / 0.950212931632136;
    if (std::isnan(q) || q < 0)
        return 0;
    return std::min(q, 1.0);
}

double VoiceGlowEngine::drop(double d, double r)
{
    if (!(r > 0) || !(d < r))
        return 0;
    if (d <= 0)
        return r;
    // Circle equation for the corner: r = 10 and d = 4 give 10 - sqrt(100 - 36) = 2.
    return r - std::sqrt(std::max(r * r - (r - d) * (r - d), 0.0));
}

VoiceGlowFrame VoiceGlowEngine::step(double time, const VoiceGlowInput& input, const VoiceGlowConfig& config, Size size)
{
    const VoiceGeometry& g = config.g;
    const VoiceGlowOptions& o = config.options;
    const VoiceGlowMotion& motion = input.motion;
    const bool reduced = config.reducedMotion;
    const double W = finiteOr(size.width, 0), H = finiteOr(size.height, 0);

    // 1. Time.
    double dt = 1.0 / 60;
    // An unusable time freezes this step and keeps the last good time for the next one.
    if (!std::isfinite(time)) {
        dt = 0;
    } else {
        if (lastTime) {
            const double d = time - *lastTime;
            // After a backwards jump lastTime still takes the new time, so the following step
            // measures from there.
            dt = d >= 0 ? std::min(d, 0.05) : 0;
        }
        lastTime = time;
    }
    t += dt;

    // 2. Presence.
    presence = input.active ? std::min(presence + dt / 0.6, 1.0) : std::max(presence - 2 * dt, 0.0);

    // 3. Raw level and bands; with no meter bands the voice is imitated from the level.
    double rawLevel;
    std::array<double, 3> rawBands;
    // Without bands, sines at unrelated speeds make the upper two wander between 0.44 and 1, and
    // 0.2 and 1, times the level. Sensitivity applies only to metered input.
    if (!input.bands) {
        const double m = clamp01(input.level);
        rawLevel = m;
        rawBands = {m, m * (0.72 + 0.28 * std::sin(9.1 * t)), m * (0.6 + 0.4 * std::sin(13.7 * t + 2))};
    } else {
        rawLevel = 5 * o.sensitivity * finiteOr(input.level, 0);
        for (int k = 0; k < 3; ++k)
            rawBands[k] = 1.7 * o.sensitivity * finiteOr((*input.bands)[k], 0);
    }

    // 5, 6. Followers.
    const double levelTarget = gate(rawLevel, o.threshold);
    // Rising and falling use separate time constants, chosen by comparing the old value with its
    // target.
    level = ease(level, levelTarget, dt, level < levelTarget ? o.attack : o.release);
    for (int k = 0; k < 3; ++k) {
        const double target = gate(rawBands[k], 0.6 * o.threshold);
        bands[k] = ease(bands[k], target, dt, bands[k] < target ? o.attack : 1.15 * o.release);
    }

    // 7. Lobe period and shift. A zero spacing would make the period vanish; the lobes then sit still.
    const double P = 252 * g.lobeSpacing;
    const bool periodic = std::isfinite(P) && std::abs(P) > 1e-9;
    const double shift = reduced ? 0 : P * motion.offset * 0.5;

    // 8, 9. Breath and drive.
    const double breath =
        reduced ? 0.5 : 0.5 + 0.5 * std::sin(2 * std::numbers::pi * t / std::max(o.breatheDuration, 0.2));
    const double idle = clamp01(o.idle.value_or(g.idle));
    // The idle breath fills only the room the voice leaves: idle 0.2 at half breath gives 0.1 in
    // silence and adds nothing at full level.
    double drive = level + breath * idle * (1 - level);
    // The held level begins to count above a gather of 0.25; at 0.625, s is 0.5 and half of it
    // applies. It can raise the drive but not lower it.
    const double s = std::clamp((motion.gather - 0.25) / 0.75, 0.0, 1.0);
    drive = std::max(drive, motion.heldLevel * smoothstep01(s));

    // 10. Width factor.
    const double Wf = (1 + 0.3 * motion.gather * motion.stretch) * (0.85 + g.spread * drive);

    // 11. Phase.
    if (g.flow != 0 && !reduced && periodic)
        phase = std::fmod(P + std::fmod(phase + dt * g.flow * drive, P), P);
    // Phase feeds the next step, so a single NaN would otherwise stay for good.
    if (!std::isfinite(phase))
        phase = 0;

    // 12. Bend.
    const double lift = std::max(g.bend, 0.0) * drive;
    const double bendA = g.bend > 0 ? std::min(drive, 1.0) : 0;

    // 13. Corner drop of the centre.
    const double r = std::max(std::min({config.cornerRadius, W / 2, H / 2}), 0.0);
    const double M = g.scale * 30 * Wf;
    const double U = W / 2 + shift * Wf;
    const double follow = motion.gather * motion.cornerFollow;
    // Negative y is up. The distance from the nearer side edge, less a margin, decides how far the
    // corner lifts the centre.
    const double cy = -drop(std::min(W - U, U) - 1.4 * M, r) * follow;

    VoiceGlowFrame frame;
    // 14. Lobes.
    const auto& lobes = VoiceGlowStyle::lobes();
    for (int i = 0; i < 7; ++i) {
        const VoiceLobe& lobe = lobes[i];
        double p = 0;
        if (periodic) {
            // Wraps the lobe into one period around the middle: with P = 252, phase 200 and lobe.x
            // 0 it becomes 74, then -52. fmod keeps the sign of its input, hence the correction
            // for negatives.
            p = std::fmod(P / 2 + phase + g.lobeSpacing * lobe.x, P);
            if (p < 0)
                p += P;
            p -= P / 2;
        }
        frame.lobeX[i] = (1 - 0.6 * motion.gather) * p;
        const double weight = o.bands ? 0.6 + 0.7 * bands[std::clamp(lobe.band, 0, 2)] : 1;
        const double half = P / 2 + 4;
        const double ratio = std::abs(half) > 1e-9 ? p / half : 0;
        // A parabola that peaks in the middle and is almost 0 at P / 2, which hides the jump when
        // a lobe wraps. With P = 252, p = 65 gives 0.75 and p = 126 about 0.06.
        frame.lobeL[i] = std::max(1 - ratio * ratio, 0.0) * weight;
        const double X = W / 2 + Wf * (shift + frame.lobeX[i]);
        frame.lobeY[i] = -drop(std::min(W - X, X) - M, r) * follow;
    }

    // 15. Mood.
    const double k = 1 - std::exp(-dt / std::max(o.moodSmoothing, 0.02));
    const double c = input.mood ? input.mood->confidence : 0;
    if (input.mood && c > 0) {
        // Low confidence slows the move towards the new mood; 0.075 takes half a share.
        const double share = k * std::min(c / 0.15, 1.0);
        moodValence += (input.mood->valence - moodValence) * share;
        moodArousal += (input.mood->arousal - moodArousal) * share;
    }
    // Mood tints nothing until confidence passes 0.15. With no mood the target is 0, so the tint
    // fades out while valence and arousal keep their last values.
    const double moodTarget = clamp01(o.moodStrength) * std::max((c - 0.15) / 0.85, 0.0);
    const double moodTau = std::max(moodAmount < moodTarget ? o.moodSmoothing : o.moodRelease, 0.02);
    moodAmount += (moodTarget - moodAmount) * (1 - std::exp(-dt / moodTau));

    // 16. Hue drift.
    const bool dark = config.dark;
    const double range = o.hueRange ? std::max(*o.hueRange, 0.0) : (dark ? 24 : 40);
    const double R = (1 - 0.7 * moodAmount) * range;
    double drift = 0;
    if (config.colorVariant != VoiceGlowColorVariant::mono && !reduced && R != 0) {
        const double T = o.hueDuration ? std::max(*o.hueDuration, 0.5) : (dark ? 12 : 8.5);
        // Equals -R * cos, a swing from -R to R and back within T, starting at -R.
        drift = R * (1 - std::cos(2 * std::numbers::pi * t / T)) - R;
    }
    const double hue = drift + (dark ? 0 : 5);

    // 17. Colour matrix.
    const double brightness = o.brightness ? *o.brightness : g.brightness.value_or(dark ? 1.1 : 0.95);
    const double saturation = o.saturation ? *o.saturation : g.saturation.value_or(dark ? 1.2 : 1.6);
    frame.colorMatrix = VoiceColorMatrix::composed(hue, brightness, saturation);

    // 18. Colours.
    const std::vector<VoiceGlowColor> base = config.baseColors();
    const bool mixing = moodAmount > 0.001;
    std::array<OKLab, 7> mood{};
    if (mixing) {
        mood = o.moodPalette.colors(moodValence, moodArousal, dark);
        for (const OKLab& m : mood)
            frame.moodColors.push_back(m.color());
    }
    for (std::size_t i = 0; i < 7; ++i) {
        // A short palette repeats, and an empty one gives black.
        VoiceGlowColor col = base.empty() ? VoiceGlowColor() : base[i % base.size()];
        if (mixing)
            col = OKLab(col).mixed(mood[i], moodAmount).color();
        frame.colors[i] = VoiceColorMatrix::apply(frame.colorMatrix, col);
    }

    // 19. The frame.
    frame.level = level;
    const double pr = clamp01(presence);
    frame.presence = smoothstep01(pr);
    frame.glow = 0.15 + 0.85 * drive;
    frame.h = 0.5 + g.reach * drive;
    frame.w = Wf;
    frame.cx = shift;
    frame.cy = cy;
    frame.maskWidth = 1 - 0.45 * motion.gather;
    frame.lift = lift;
    frame.bendA = bendA;
    frame.morph = motion.gather;
    frame.mood = VoiceMood(moodValence, moodArousal, moodAmount);
    frame.moodAmount = moodAmount;
    return frame;
}

} // namespace Glimmet
