/*
 * Repeats a callback on a 16 ms timer that stops when the callback returns false; start() can then
 * set it going again.
 */
#include "Pemblit/Workspace/FrameTimer.h"

namespace Pemblit {

FrameTimer::FrameTimer(QObject* parent, std::function<bool()> frame) : QObject(parent), m_frame(std::move(frame))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_frame())
            m_timer.stop();
    });
}

void FrameTimer::start()
{
    // Starting a running QTimer begins its interval anew, so frequent calls would put off the next
    // frame.
    if (!m_timer.isActive())
        m_timer.start();
}

} // namespace Pemblit
