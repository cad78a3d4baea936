/*
 * Ticks the joined clocks in turn from a single-shot timer. The first clock to join an idle beat
 * starts the pacer and the timer; later ones fall in with the deadline already set. The timer is
 * set again after each round while a clock remains.
 */
#include "Cadence/FrameBeat.h"

#include "Cadence/FrameClock.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

namespace Cadence {

FrameBeat* FrameBeat::of(double interval) {
    static std::map<double, QPointer<FrameBeat>> beats;
    QPointer<FrameBeat>& beat = beats[interval];
    // The beat is a child of the application, so the pointer turns null when that goes and a later
    // call makes a new one.
    if (!beat) beat = new FrameBeat(interval);
    return beat;
}

FrameBeat::FrameBeat(double interval) : QObject(QCoreApplication::instance()) {
    m_time.start();
    m_pacer.start(now(), interval);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FrameBeat::onTimer);
}

void FrameBeat::join(FrameClock* clock) {
    if (!clock || std::find(m_clocks.begin(), m_clocks.end(), clock) != m_clocks.end()) return;
    m_clocks.emplace_back(clock);
    // While ticking, the timer is set once the tick is over.
    if (m_timer.isActive() || m_ticking) return;
    // The deadline left from before the idle time is stale, so count from now.
    m_pacer.start(now(), m_pacer.interval());
    m_timer.start(m_pacer.delay(now()));
}

void FrameBeat::leave(FrameClock* clock) {
    m_clocks.erase(std::remove(m_clocks.begin(), m_clocks.end(), clock), m_clocks.end());
    if (m_clocks.empty()) m_timer.stop();
}

void FrameBeat::onTimer() {
    m_ticking = true;
    // A clock's tick may make clocks join or leave: each clock here now ticks once, if still here.
    const std::vector<QPointer<FrameClock>> clocks = m_clocks;
    for (const QPointer<FrameClock>& clock : clocks)
        if (clock && std::find(m_clocks.begin(), m_clocks.end(), clock) != m_clocks.end()) clock->tick(clock->now());
    m_ticking = false;
    m_clocks.erase(std::remove(m_clocks.begin(), m_clocks.end(), nullptr), m_clocks.end());
    // The time is read after the ticks have run, so what they took comes off the wait.
    if (!m_clocks.empty() && !m_timer.isActive()) m_timer.start(m_pacer.next(now()));
}

} // namespace Cadence
