/*
 * Decides when an avatar's frames run, how fast, and when they pause. Each step() ticks the model,
 * picks a rate in pace(), asks for a redraw if the pose changed, then lets settle() update calm
 * and perhaps pause the link for a rest. While resting, checkRest() polls the pointer and the
 * shared wake time, and wake() resumes through refresh(). The host carries out the changes, while
 * the flags here record what it was last told.
 */
#include "Moppetry/BotAvatarPacer.h"

#include "Moppetry/BotAvatarModel.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Moppetry {

double& BotAvatarPacer::momentAt() {
    static double moment = 0;
    return moment;
}

BotAvatarPacer::BotAvatarPacer(Host host) : m_host(std::move(host)) { m_activeAt = m_host.now(); }

BotAvatarPacer::~BotAvatarPacer() = default;

void BotAvatarPacer::setModel(std::shared_ptr<BotAvatarModel> model) {
    // Forgetting the drawn pose makes a new model's first step redraw even if its pose equals the
    // old one.
    if (model != m_model) m_drawn.reset();
    m_model = std::move(model);
}

double BotAvatarPacer::random() {
    if (m_host.random01) return m_host.random01();
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0, 1)(generator);
}

void BotAvatarPacer::attach(bool inWindow) {
    close();
    if (!inWindow) return;
    m_link = true;
    m_linkPaused = true;
    m_host.setLinkPaused(true);
    // Rate 0 makes pace() choose 60 and report it to the host again for the new link.
    m_rate = 0;
    refresh();
}

void BotAvatarPacer::close() {
    endRest();
    if (m_link) {
        m_link = false;
        m_linkPaused = true;
        m_host.setLinkPaused(true);
    }
}

void BotAvatarPacer::endRest() {
    if (m_restTimer) {
        m_restTimer = false;
        m_host.setRestTimer(false);
    }
    m_resting = false;
}

void BotAvatarPacer::refresh() {
    const bool active = m_host.active() && m_model && m_model->running;
    if (!active) endRest();
    if (!m_link) return;
    bool wanted;
    if (active) {
        wanted = m_resting;
        if (m_linkPaused == wanted) return;
    } else {
        if (m_linkPaused) return;
        wanted = true;
    }
    m_linkPaused = wanted;
    m_host.setLinkPaused(wanted);
    // The next step then takes dt 0 instead of counting the pause as elapsed time.
    m_last = 0;
    if (!m_linkPaused) {
        m_activeAt = m_host.now();
        pace(0, 0);
    }
}

void BotAvatarPacer::step(double now) {
    if (!m_model) return;
    // A 2 s stall advances the model by only 0.1 s.
    const double dt = m_last > 0 ? std::min(now - m_last, 0.1) : 0;
    m_last = now;
    m_model->tick(dt);
    pace(now, dt);
    m_model->pulse += 1;
    // The picture is the pose's alone (new settings repaint by themselves), so a step that leaves
    // the pose as last drawn, as the first steps after a wake do while calm is still 0, draws
    // nothing.
    const BotAvatarPose& pose = m_model->sim.pose();
    if (m_host.redraw && !(m_drawn && *m_drawn == pose)) {
        m_drawn = pose;
        m_host.redraw();
    }
    settle(now, dt);
}

void BotAvatarPacer::pace(double now, double dt) {
    if (m_model && dt > 0) {
        const BotAvatarPose& pose = m_model->sim.pose();
        const double change = botAvatarPoseChange(pose, m_lastPose);
        m_lastPose = pose;
        // With a width of 150, a backing scale of 2 and dt 0.02, a change of 0.2 gives exactly 20;
        // anything above that holds 60 frames for 0.25 s, which keeps the rate from flickering.
        const double speed = change * (m_host.viewWidth() / 1.5) / 100 * m_host.backingScale() / dt;
        if (speed > 20 || pose.w[1] > 0.01 || m_model->sim.jumping()) m_quickUntil = now + 0.25;
    }
    const double wanted = m_rate == 0 || now < m_quickUntil ? 60 : 30;
    if (wanted != m_rate) {
        m_rate = wanted;
        m_host.setRate(wanted);
    }
}

std::pair<double, double> BotAvatarPacer::pull() const {
    if (!m_model) return {0, 0};
    const auto p = m_model->mousePull();
    if (!p) return {0, 0};
    return {p->x * p->strength, p->y * p->strength};
}

void BotAvatarPacer::settle(double now, double dt) {
    if (!m_model) return;
    const auto [f, g] = pull();
    const bool working = m_model->props && m_model->props->state == BotAvatarState::working;
    const bool active = std::abs(f - m_look.first) + std::abs(g - m_look.second) > 0.07 ||
                        m_model->sim.pose().w[1] > 0.01 || m_model->sim.jumping() || working;
    if (active) {
        m_look = {f, g};
        m_activeAt = std::max(m_activeAt, now);
    }
    const double idle = now - m_activeAt;
    // Calm falls from 1 to 0 in 1.4 s once idle exceeds 5 s, and climbs back in 0.3 s. The next
    // line eases it, so 0.25 becomes about 0.16.
    m_calm = std::clamp(m_calm + dt / (idle > 5 ? -1.4 : 0.3), 0.0, 1.0);
    m_model->calm = m_calm * m_calm * (3 - 2 * m_calm);
    if (idle > 5 && m_calm == 0 && m_link && !m_resting) {
        m_resting = true;
        m_linkPaused = true;
        m_host.setLinkPaused(true);
        // Only a moment already past is replaced, so pacers that rest later join the wake already
        // planned.
        if (now > momentAt()) momentAt() = now + 24 + 16 * random();
        m_restTimer = true;
        m_host.setRestTimer(true);
    }
}

void BotAvatarPacer::checkRest() {
    const double now = m_host.now();
    const auto [f, g] = pull();
    if (std::abs(f - m_look.first) + std::abs(g - m_look.second) > 0.07) {
        // Gaze movement wakes fully. A moment missed by over 1 s is rescheduled without waking;
        // within that second the wake is brief, and the moment stays put so other resting pacers
        // can catch it too.
        wake();
    } else if (now > momentAt() + 1) {
        momentAt() = now + 24 + 16 * random();
    } else if (now > momentAt()) {
        wake(3.5);
    }
}

void BotAvatarPacer::wake(std::optional<double> duration) {
    const double now = m_host.now();
    // A duration of 3.5 backdates activity by 1.5 s, so the 5 s idle limit arrives 3.5 s from now.
    const double t = duration ? now - 5 + *duration : now;
    m_look = pull();
    if (m_resting) {
        endRest();
        refresh();
        // Must follow refresh(), which sets m_activeAt to the present and would undo the
        // backdating.
        m_activeAt = t;
    } else {
        m_activeAt = std::max(m_activeAt, t);
    }
}

} // namespace Moppetry
