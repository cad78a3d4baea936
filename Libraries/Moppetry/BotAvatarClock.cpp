/*
 * Steps every subscriber from one timer and announces each finished frame. Starting and stopping
 * is left to the caller, so removing the last subscriber does not end the timer by itself. Only
 * the statistics are guarded by a lock.
 */
#include "Moppetry/BotAvatarClock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <vector>

namespace Moppetry {

BotAvatarClock& BotAvatarClock::shared() {
    static BotAvatarClock* clock = new BotAvatarClock; // lives for the process
    return *clock;
}

void BotAvatarClock::countTick(double seconds) {
    std::lock_guard guard(m_statsLock);
    m_stats.tickSeconds += seconds;
    m_stats.ticks += 1;
}

void BotAvatarClock::countDraw(double seconds) {
    std::lock_guard guard(m_statsLock);
    m_stats.drawSeconds += seconds;
    m_stats.draws += 1;
}

BotAvatarStats BotAvatarClock::stats() const {
    std::lock_guard guard(m_statsLock);
    return m_stats;
}

void BotAvatarClock::resetStats() {
    std::lock_guard guard(m_statsLock);
    m_stats.reset();
}

void BotAvatarClock::start() {
    if (m_link) return;
    // Without a screen (no GUI application) nothing runs until the next start.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen()) return;
    m_link = std::make_unique<QTimer>();
    m_link->setTimerType(Qt::PreciseTimer);
    // Integer division makes this 16 ms.
    m_link->setInterval(1000 / 60);
    // Not restarted after a stop, so timestamps keep growing across pauses.
    if (!m_time.isValid()) m_time.start();
    QPointer<BotAvatarClock> self(this);
    QObject::connect(m_link.get(), &QTimer::timeout, this, [self] {
        // The added second keeps timestamps above 0, which step reads as not yet set.
        if (self) self->step(double(self->m_time.nsecsElapsed()) / 1e9 + 1);
    });
    m_link->start();
    // Makes the first step after a restart report 0 instead of the length of the pause.
    m_last = 0;
}

void BotAvatarClock::stop() { m_link.reset(); }

void BotAvatarClock::subscribe(const void* owner, std::function<void(double)> callback) {
    // Subscribing again with the same owner replaces its callback.
    m_subs[owner] = std::move(callback);
}

bool BotAvatarClock::unsubscribe(const void* owner) {
    m_subs.erase(owner);
    return !m_subs.empty();
}

void BotAvatarClock::step(double now) {
    // Capped so that a stall does not make animations jump: a gap of 0.5 s is passed on as 0.1.
    m_dt = m_last > 0 ? std::min(now - m_last, 0.1) : 0;
    m_last = now;
    ++m_fpsCount;
    if (m_fpsSince == 0) m_fpsSince = now;
    if (now - m_fpsSince >= 1) {
        m_fps = double(m_fpsCount) / (now - m_fpsSince);
        m_fpsCount = 0;
        m_fpsSince = now;
    }
    // A subscriber may unsubscribe (or subscribe) from inside its callback.
    std::vector<std::function<void(double)>> callbacks;
    callbacks.reserve(m_subs.size());
    for (auto& [owner, callback] : m_subs) callbacks.push_back(callback);
    // Runs over the copies, so changes to m_subs cannot invalidate the loop; a subscriber added
    // here is first called in the next step.
    for (auto& callback : callbacks) callback(m_dt);
    ++m_frame;
    emit frameChanged(m_frame);
}

} // namespace Moppetry
