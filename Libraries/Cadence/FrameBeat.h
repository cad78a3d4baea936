#pragma once

#include "Cadence/FramePacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace Cadence {

class FrameClock;

// The timer behind the frame clocks that tick at one interval. The windows' clocks share it, so
// the frames of all the windows are made in one wake-up of the main thread, one after another,
// rather than in one wake-up each. Runs while a clock has joined. Main thread.
class FrameBeat : public QObject {
public:
    // The beat of `interval` seconds, made on first use and kept with the application.
    static FrameBeat* of(double interval);
    void join(FrameClock* clock);
    void leave(FrameClock* clock);
    double interval() const { return m_pacer.interval(); }

private:
    explicit FrameBeat(double interval);
    void onTimer();
    double now() const { return double(m_time.nsecsElapsed()) / 1e9; }

    QTimer m_timer; // one shot, set for each tick's deadline
    QElapsedTimer m_time;
    FramePacer m_pacer;
    bool m_ticking = false;
    std::vector<QPointer<FrameClock>> m_clocks;
};

} // namespace Cadence
