#pragma once

#include <QObject>

#include <functional>
#include <memory>

struct _XDisplay;
class QSocketNotifier;

namespace Pemblit {

// One notice of the pointer's next move, wherever it is on screen: XInput 2 raw motion on the root
// window of its own X connection. Armed, the first motion disarms it and calls `moved`, so a
// moving pointer costs one event per arming, not one per motion. Main thread.
class PointerMotionWatch : public QObject {
    Q_OBJECT
public:
    // None without a display or without XInput 2.
    static std::unique_ptr<PointerMotionWatch> open(std::function<void()> moved);
    ~PointerMotionWatch() override;

    void arm();
    bool armed() const { return m_armed; }

private:
    PointerMotionWatch(_XDisplay* display, int opcode, std::function<void()> moved);
    void select(bool motion);
    void takeEvents();

    _XDisplay* m_display;
    int m_opcode;
    std::function<void()> m_moved;
    QSocketNotifier* m_notifier = nullptr;
    bool m_armed = false;
};

} // namespace Pemblit
