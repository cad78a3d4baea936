#pragma once

#include "Cadence/FrameClock.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace Cadence {

// A view's place on the clock of the window it is in: it moves to the new window's clock when
// the view changes windows. Main thread.
class FrameClockLink : public QObject {
    Q_OBJECT

public:
    FrameClockLink(QWidget* view, FrameClock::Tick tick);
    ~FrameClockLink() override;

    void setRunning(bool running);
    bool running() const { return m_running; }
    // The frames a second this view needs (0: every refresh).
    void setRate(double rate);
    FrameClock* clock() const { return m_clock; }

private:
    void onTick(double seconds);

    QPointer<QWidget> m_view;
    FrameClock::Tick m_tick;
    QPointer<FrameClock> m_clock;
    bool m_running = false;
    double m_rate = 0;
};

} // namespace Cadence
