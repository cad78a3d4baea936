/*
 * Keeps one subscription per owner and turns their rates into one interval, which picks the shared
 * beat to join. Subscribing and unsubscribing both end in follow(), which joins, changes or leaves
 * a beat. The beat then calls tick(), which runs the owners' callbacks.
 */
#include "Cadence/FrameClock.h"

#include "Cadence/FrameBeat.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Cadence {

FrameClock* FrameClock::of(QWidget* widget) {
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    if (auto* clock = window->findChild<FrameClock*>(QString(), Qt::FindDirectChildrenOnly)) return clock;
    return new FrameClock(window);
}

FrameClock::FrameClock(QWidget* window) : QObject(window), m_window(window) {
    m_time.start();
}

FrameClock::~FrameClock() {
    if (m_beat) m_beat->leave(this);
}

double FrameClock::refreshRate(QWidget* window) {
    const QScreen* screen = window ? window->screen() : nullptr;
    const double rate = screen ? screen->refreshRate() : 0;
    return std::isfinite(rate) && rate >= 20 && rate <= 500 ? rate : 60;
}

void FrameClock::subscribe(QObject* owner, Tick tick, double rate) {
    if (!owner) return;
    // Subscribing again keeps the first connection, so an owner has one watch at most.
    if (!m_watches.count(owner))
        m_watches[owner] = connect(owner, &QObject::destroyed, this, [this, owner] { unsubscribe(owner); });
    m_ticks[owner] = Subscription{std::move(tick), rate};
    follow();
}

void FrameClock::unsubscribe(QObject* owner) {
    auto watch = m_watches.find(owner);
    if (watch != m_watches.end()) {
        disconnect(watch->second);
        m_watches.erase(watch);
    }
    m_ticks.erase(owner);
    follow();
}

void FrameClock::follow() {
    if (m_ticks.empty()) {
        if (m_beat) m_beat->leave(this);
        // Cleared so that the next subscription joins again even at the same interval.
        m_beat = nullptr;
        return;
    }
    const double refresh = refreshRate(m_window);
    double wanted = 0;
    for (const auto& [owner, subscription] : m_ticks)
        wanted = subscription.rate > 0 ? std::max(wanted, subscription.rate) : refresh;
    // Whole refreshes per tick, rounded down: at 60 Hz, 30 wanted gives 2 and 45 gives 1. The 0.01
    // lifts a quotient just under a whole number, such as 59.94 / 30, to count as 2.
    m_interval = std::max(1.0, std::floor(refresh / std::min(wanted, refresh) + 0.01)) / refresh;
    if (m_beat && m_beat->interval() == m_interval) return;
    if (m_beat) m_beat->leave(this);
    m_beat = FrameBeat::of(m_interval);
    m_beat->join(this);
}

void FrameClock::tick(double seconds) {
    // A tick may subscribe or unsubscribe others (or itself): each owner subscribed now runs once.
    std::vector<const QObject*> owners;
    owners.reserve(m_ticks.size());
    for (const auto& [owner, subscription] : m_ticks) owners.push_back(owner);
    for (const QObject* owner : owners) {
        auto it = m_ticks.find(owner);
        if (it == m_ticks.end()) continue;
        // A copy, since the callback may unsubscribe its own owner, which erases the entry holding
        // it.
        const Tick tick = it->second.tick;
        tick(seconds);
    }
}

} // namespace Cadence
