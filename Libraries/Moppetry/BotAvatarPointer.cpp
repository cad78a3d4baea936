#include "Moppetry/BotAvatarPointer.h"

#include <QCursor>

#include <chrono>

namespace Moppetry {

BotAvatarPointer& BotAvatarPointer::shared() {
    static BotAvatarPointer pointer;
    return pointer;
}

QPointF BotAvatarPointer::mouse() {
    const double now = clock ? clock()
                             : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (m_last && (now - m_readAt < frameSeconds || (m_arm && !m_moved))) return *m_last;
    // Armed before the reading, so a move while it is answered is not lost.
    m_moved = false;
    if (m_arm) m_arm();
    m_last = read ? read() : QPointF(QCursor::pos());
    m_readAt = now;
    return *m_last;
}

void BotAvatarPointer::watchMotion(std::function<void()> arm) {
    m_arm = std::move(arm);
    m_moved = true;
}

} // namespace Moppetry
