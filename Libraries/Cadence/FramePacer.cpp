/*
 * Keeps a fractional deadline and rounds only the wait until it, so rounding errors do not add up:
 * 16.67 ms becomes a 17 ms wait.
 */
#include "Cadence/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace Cadence {

void FramePacer::start(double now, double interval) {
    m_interval = interval;
    m_deadline = now + interval;
}

int FramePacer::delay(double now) const { return std::max(0, int(std::lround((m_deadline - now) * 1000))); }

int FramePacer::next(double now) {
    m_deadline += m_interval;
    if (m_deadline <= now) m_deadline = now + m_interval;
    return delay(now);
}

} // namespace Cadence
