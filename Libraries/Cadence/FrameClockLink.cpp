/*
 * Subscribes itself to the clock of the view's window. Each tick first compares the two windows.
 * If they match the view's callback runs, else that tick is spent on changing clocks.
 */
#include "Cadence/FrameClockLink.h"

namespace Cadence {

FrameClockLink::FrameClockLink(QWidget* view, FrameClock::Tick tick) : QObject(view), m_view(view), m_tick(std::move(tick)) {}

FrameClockLink::~FrameClockLink() {
    if (m_clock) m_clock->unsubscribe(this);
}

void FrameClockLink::setRunning(bool running) {
    // Asking to run again does nothing only while the clock still belongs to the view's window;
    // otherwise it goes on to resubscribe.
    if (running == m_running && (!running || (m_clock && m_view && m_clock->window() == m_view->window()))) return;
    m_running = running;
    if (m_clock) m_clock->unsubscribe(this);
    m_clock = running ? FrameClock::of(m_view) : nullptr;
    if (m_clock) m_clock->subscribe(this, [this](double seconds) { onTick(seconds); }, m_rate);
}

void FrameClockLink::setRate(double rate) {
    if (rate == m_rate) return;
    m_rate = rate;
    if (m_clock) m_clock->subscribe(this, [this](double seconds) { onTick(seconds); }, m_rate);
}

void FrameClockLink::onTick(double seconds) {
    if (m_view && m_clock && m_view->window() != m_clock->window()) {
        // The view went into another window: it ticks with that one from the next frame.
        setRunning(true);
        return;
    }
    if (m_tick) m_tick(seconds);
}

} // namespace Cadence
