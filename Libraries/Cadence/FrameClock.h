#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QWidget;

namespace Cadence {

class FrameBeat;

// The one clock of a top-level window for everything animated in it: a tick per display refresh
// (60 Hz where the refresh cannot be read), running only while something is subscribed. Views
// mark their own rectangles dirty on a tick, so the window paints once per frame. Main thread.
class FrameClock : public QObject {
    Q_OBJECT

public:
    using Tick = std::function<void(double seconds)>;

    // The clock of the widget's window, made on first use and owned by the window.
    static FrameClock* of(QWidget* widget);
    QWidget* window() const { return m_window; }

    // One subscription per owner; subscribing again replaces it. An owner that is destroyed
    // leaves by itself. `rate` is the frames a second the owner needs (0: every refresh): when
    // no owner needs every refresh the clock lets whole refreshes pass, e.g. 30 of 60.
    void subscribe(QObject* owner, Tick tick, double rate = 0);
    void unsubscribe(QObject* owner);
    bool isSubscribed(const QObject* owner) const { return m_ticks.count(owner) > 0; }
    bool running() const { return !m_ticks.empty(); }
    // Seconds from one tick to the next.
    double interval() const { return m_interval; }
    // Monotonic seconds, as the ticks are given.
    double now() const { return double(m_time.nsecsElapsed()) / 1e9 + 1; }

    // One tick at a monotonic time (the beat's action; tests call it directly).
    void tick(double seconds);

    static double refreshRate(QWidget* window);

private:
    explicit FrameClock(QWidget* window);
    ~FrameClock() override;
    void follow();

    QWidget* m_window;
    QElapsedTimer m_time;
    double m_interval = 1.0 / 60;
    QPointer<FrameBeat> m_beat; // the timer this clock ticks on while running
    struct Subscription {
        Tick tick;
        double rate;
    };
    std::map<const QObject*, Subscription> m_ticks;
    std::map<const QObject*, QMetaObject::Connection> m_watches;
};

} // namespace Cadence
