#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace Pemblit {

// Calls `frame` about 60 times a second from start() until `frame` returns false. The frames only
// ask for a repaint: what they show is read from the model's clock.
class FrameTimer : public QObject {
    Q_OBJECT
public:
    FrameTimer(QObject* parent, std::function<bool()> frame);
    void start();
    bool isActive() const { return m_timer.isActive(); }

private:
    std::function<bool()> m_frame;
    QTimer m_timer;
};

} // namespace Pemblit
