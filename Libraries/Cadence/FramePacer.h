#pragma once

namespace Cadence {

// When a frame clock's next tick is due, for a timer that counts whole milliseconds. Each tick
// is aimed at its own deadline, one interval after the last, so 60 Hz comes out at 60 ticks a
// second (a repeating 16 ms timer ticks 62.5 times: a frame more than the display shows every
// 25). A tick later than its successor's deadline starts the count again from there, rather
// than catching up in a burst. Plain data; seconds on any monotonic clock.
class FramePacer {
public:
    // The first tick is due one interval after `now`.
    void start(double now, double interval);
    // Milliseconds from `now` until the current deadline.
    int delay(double now) const;
    // A tick at `now`: moves to the next deadline and returns the milliseconds until it.
    int next(double now);
    double interval() const { return m_interval; }

private:
    double m_deadline = 0;
    double m_interval = 1.0 / 60;
};

} // namespace Cadence
