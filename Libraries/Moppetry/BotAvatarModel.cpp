/*
 * Turns props into a drawing configuration and simulation settings, then moves and paints the
 * avatar from them. Data goes from apply() into cfg and sim, tick() feeds the pointer to sim and
 * advances it, and draw() paints the resulting pose with cfg. Until apply() has stored props,
 * tick() and draw() return at once. Frames come from the shared clock or, with ownView, from an
 * owner told through onRunningChange.
 */
#include "Moppetry/BotAvatarModel.h"

#include "Moppetry/BotAvatarClock.h"
#include "Moppetry/BotAvatarForm.h"
#include "Moppetry/BotAvatarFrame.h"
#include "Moppetry/BotAvatarPointer.h"
#include "Moppetry/BotAvatarPreset.h"

#include <chrono>
#include <cmath>
#include <random>

namespace Moppetry {

namespace {

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double randomSeed() {
    static std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0, 1)(generator);
}

double roundHalfAway(double v) { return std::round(v); }

} // namespace

double sanitisedSize(double size) { return std::isfinite(size) && size > 0 ? size : 1; }

// The finite test must come first, since std::clamp passes NaN through. In the range 0 to 2, 5
// becomes 2 but infinity becomes 1.
double sanitisedSetting(double value, double low, double high) {
    if (!std::isfinite(value)) value = 1;
    return std::clamp(value, low, high);
}

std::function<QPointF()>& BotAvatarModel::mouseLocation() {
    static std::function<QPointF()> location = [] { return BotAvatarPointer::shared().mouse(); };
    return location;
}

BotAvatarModel::BotAvatarModel(double seed) : sim(seed, BotAvatarState::default_), cfg(BotAvatarType::clover) {}

std::shared_ptr<BotAvatarModel> BotAvatarModel::create() { return create(randomSeed()); }

// The constructor is private, so std::make_shared cannot reach it. The shared_ptr must exist
// before start(), which takes weak_from_this().
std::shared_ptr<BotAvatarModel> BotAvatarModel::create(double initialSeed) {
    return std::shared_ptr<BotAvatarModel>(new BotAvatarModel(initialSeed));
}

// Unlike stop(), this doesn't call onRunningChange; with ownView there is no clock subscription to
// remove.
BotAvatarModel::~BotAvatarModel() {
    if (running && !ownView) {
        if (!BotAvatarClock::shared().unsubscribe(this)) BotAvatarClock::shared().stop();
    }
}

void BotAvatarModel::apply(const BotAvatarProps& p) {
    const bool first = !props.has_value();
    // Copied before props is overwritten, because the seed test below compares old with new.
    const std::optional<BotAvatarProps> previous = props;
    props = p;

    const BotAvatarPreset& pre = preset(p.type);
    BotColor color = p.color.value_or(pre.color);
    if (p.brightness != 1 || p.saturation != 1) {
        // Non-finite values become 1 here as everywhere else (1 leaves the colour unchanged).
        const double b = sanitisedSetting(p.brightness, 0, 2), s = sanitisedSetting(p.saturation, 0, 2);
        // Brightness 1.4 gives a first argument of 0.14, and saturation 0.5 a second of -0.25.
        color = color.shade((b - 1) * 0.35, (s - 1) * 0.5);
    }
    // Automatic ink is derived from the adjusted colour, so it follows brightness and saturation.
    BotAvatarDrawConfig next(p.type, p.face.value_or(pre.face), color, p.ink ? *p.ink : color.autoInk());
    next.shading = p.shading;
    next.shadow = sanitisedSetting(p.shadow, 0, 2);
    next.highlight = sanitisedSetting(p.highlight, 0, 2);
    next.depth = sanitisedSetting(p.depth, 0.2, 2);
    next.light = std::isfinite(p.light) ? p.light : 1; // any angle; only a non-finite one is replaced
    next.rim = sanitisedSetting(p.rim, 0, 2);
    next.spread = sanitisedSetting(p.spread, 0.4, 2.5);
    next.partsDepth = 0.4;
    next.theme = p.theme;
    next.scale = std::isfinite(p.scale) && p.scale > 0 ? p.scale : 2;
    next.whirl = BotAvatarWhirl{sanitisedSetting(p.whirl.strength, 0, 2), sanitisedSetting(p.whirl.size, 0.6, 1.6),
                                sanitisedSetting(p.whirl.width, 0.4, 2), sanitisedSetting(p.whirl.length, 0.4, 1.6),
                                sanitisedSetting(p.whirl.tilt, 0.5, 1.8)};
    next.sides = BotAvatarSides::auto_;

    speed = std::isfinite(p.speed) ? p.speed : 1;
    // Zero and negative speeds freeze the avatar just as pausing does.
    frozen = p.paused || !(speed > 0);
    restOnly = p.reduceMotion;
    next.still = frozen || restOnly;
    cfg = next;

    // Reseeds only for a seed that is new or changed, so applying other props again leaves the
    // running simulation's seed alone.
    if (p.seed && (first || !previous->seed || *previous->seed != *p.seed)) {
        const double seed = sanitisedSetting(*p.seed, 0, 1);
        sim.reseed(seed, p.state);
    } else {
        sim.setState(p.state, first);
    }

    BotAvatarJumpConfig jump = p.jump;
    // Every number of the jump reaches the simulation finite: a non-finite field becomes 1 before
    // the lower bounds, as for the other settings.
    for (double* field : {&jump.height, &jump.time, &jump.stretch, &jump.squash, &jump.squashTime,
                          &jump.clickSquashTime, &jump.spin, &jump.lean, &jump.every, &jump.land}) {
        if (!std::isfinite(*field)) *field = 1;
    }
    // std::max(NaN, 0.2) would return NaN, so these bounds rely on the loop above.
    jump.time = std::max(jump.time, 0.2);
    jump.squashTime = std::max(jump.squashTime, 0.05);
    jump.clickSquashTime = std::max(jump.clickSquashTime, 0.05);
    // Spin becomes a whole number of at least 0: 0.5 gives 1, 0.4 gives 0 and -2 gives 0.
    jump.spin = std::max(roundHalfAway(jump.spin), 0.0);
    sim.setJump(jump);

    if (p.shading == BotAvatarShading::plastic && !frozen && !restOnly) {
        warmBotAvatarPlastic(p.type, next.scale * sanitisedSize(p.size), next.depth);
    }
    // Comes last, so cfg and the simulation are ready before a frame or an onRunningChange handler
    // can use them.
    if (frozen || restOnly) stop();
    else start();
}

// On a change of driver, stop() must run while ownView still has its old value, because it picks
// its branch by it; otherwise a clock subscription would be left behind. apply() then restarts
// under the new driver.
void BotAvatarModel::sync(const BotAvatarProps& p, bool own, bool always) {
    if (own != ownView) {
        stop();
        ownView = own;
        apply(p);
        return;
    }
    if (!always && props && *props == p) return;
    apply(p);
}

void BotAvatarModel::start() {
    if (running) return;
    running = true;
    if (ownView) {
        if (onRunningChange) onRunningChange();
        return;
    }
    // A weak pointer keeps the subscription from prolonging the model's life; a tick that comes
    // after its end does nothing.
    std::weak_ptr<BotAvatarModel> weak = weak_from_this();
    BotAvatarClock::shared().subscribe(this, [weak](double dt) {
        if (auto model = weak.lock()) model->tick(dt);
    });
    BotAvatarClock::shared().start();
}

void BotAvatarModel::stop() {
    if (!running) return;
    running = false;
    if (ownView) {
        if (onRunningChange) onRunningChange();
        return;
    }
    if (!BotAvatarClock::shared().unsubscribe(this)) BotAvatarClock::shared().stop();
}

std::optional<BotAvatarModel::Pull> BotAvatarModel::mousePull() const {
    if (!props || !props->interactive || !BotAvatarPointer::shared().followsMouse) return std::nullopt;
    if (!anchor || !anchor->window() || !anchor->isVisible() || anchorRect.width() <= 0) return std::nullopt;
    const QRectF r(anchor->mapToGlobal(anchorRect.topLeft()), QSizeF(anchorRect.size()));
    const QPointF m = mouseLocation()();
    // Qt's global coordinates already grow downward.
    const double x = (m.x() - r.center().x()) / r.width();
    const double y = (m.y() - r.center().y()) / r.width();
    const double d = std::hypot(x, y);
    // Within one width the raw offset is used at full strength. Beyond it the offset becomes a
    // unit direction and strength drops by 1/12 per width: 0.75 at 4 widths, and 0.45 from 7.6
    // widths on.
    return Pull{d >= 1 ? x / d : x, y / std::max(d, 1.0), d < 1 ? 1 : std::max(1 - (d - 1) / 12, 0.45)};
}

void BotAvatarModel::tick(double dt) {
    if (!props) return;
    const double started = seconds();
    const BotAvatarPointer& pointer = BotAvatarPointer::shared();
    if (props->interactive && pointer.followsMouse) {
        const auto pull = mousePull();
        if (pull) sim.setPointer(pull->x, pull->y, pull->strength);
        else sim.setPointer(0, 0, 0);
        // Only this branch applies calm, so at calm 0 the simulation receives a zero time step.
        sim.update(dt * speed * calm);
    } else if (props->interactive) {
        const double w = globalFrame.width();
        if (pointer.location && w > 0) {
            double u = (pointer.location->x() - globalFrame.center().x()) / w;
            double v = (pointer.location->y() - globalFrame.center().y()) / w;
            const double d = std::hypot(u, v);
            // Full strength inside one width, 0.5 at two, 0 from three on. The division below runs
            // only for d >= 1, so a pointer at the exact centre divides nothing by zero.
            const double strength = d < 1 ? 1 : d > 3 ? 0 : 1 - (d - 1) * 0.5;
            if (d >= 1) {
                u /= d;
                v /= d;
            }
            sim.setPointer(u, v, strength);
        } else {
            sim.setPointer(0, 0, 0);
        }
        sim.update(dt * speed);
    } else {
        sim.setPointer(0, 0, 0);
        sim.update(dt * speed);
    }
    lastTick = seconds() - started;
    BotAvatarClock::shared().countTick(lastTick);
}

void BotAvatarModel::draw(QPainter& painter, const QSizeF& size, int64_t frame) {
    if (!props) return;
    const double started = seconds();
    // Reduced motion bypasses the simulation and shows the fixed rest pose of the current state.
    const BotAvatarPose pose = restOnly ? BotAvatarPose::rest(props->state) : sim.pose();
    painter.save();
    drawBotAvatarFrame(painter, size.width() / BOT_AVATAR_OVERSCAN, pose, cfg, render);
    painter.restore();
    lastDraw = seconds() - started;
    // Repainting the same frame number, or painting while stopped, is left out of the clock's draw
    // count.
    if (running && frame != lastDrawnFrame) {
        BotAvatarClock::shared().countDraw(lastDraw);
    }
    lastDrawnFrame = frame;
}

// Weights bring unlike pose fields onto one scale: a yaw change of 0.1 adds 3.5. Whirl angle and
// breath are weighted by the first pose's own whirl and w[2], so swapping the arguments can change
// the result.
double botAvatarPoseChange(const BotAvatarPose& a, const BotAvatarPose& b) {
    auto D = [](double x, double y) { return std::abs(x - y); };
    return D(a.x, b.x) + D(a.y, b.y) + 50 * D(a.sx, b.sx) + 100 * D(a.sy, b.sy) + 60 * D(a.roll, b.roll) +
           35 * (D(a.yaw, b.yaw) + D(a.pitch, b.pitch)) + (D(a.lookX, b.lookX) + D(a.lookY, b.lookY)) +
           12 * (D(a.eyeOpen, b.eyeOpen) + D(a.blinkL, b.blinkL) + D(a.blinkR, b.blinkR) + D(a.laugh, b.laugh)) +
           15 * (D(a.w[0], b.w[0]) + D(a.w[1], b.w[1]) + D(a.w[2], b.w[2])) +
           60 * a.whirl * D(a.whirlAngle, b.whirlAngle) + 2 * (a.w[2] + 0.3) * D(a.breath, b.breath);
}

} // namespace Moppetry
