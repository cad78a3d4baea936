#pragma once

#include <QPointF>

#include <functional>
#include <optional>

namespace Moppetry {

// The pointer avatars look toward: the real mouse when followsMouse is set, else the location of a
// drag in progress (global coordinates, y down). Main thread only.
class BotAvatarPointer {
public:
    static BotAvatarPointer& shared();

    std::optional<QPointF> location;
    bool followsMouse = false;

    // The real mouse. One reading serves every avatar stepping in the same frame; with a motion
    // watch installed it serves until the watch reports a move, so resting avatars ask the
    // display nothing while the pointer stands still.
    QPointF mouse();
    // `arm` asks for one notice of the next move, given through moved(); it is called after
    // each reading. An empty function removes the watch.
    void watchMotion(std::function<void()> arm);
    void moved() { m_moved = true; }
    bool watched() const { return bool(m_arm); }

    static constexpr double frameSeconds = 1.0 / 120; // shorter than any frame the avatars draw
    std::function<QPointF()> read;  // the display's answer; QCursor::pos() unless replaced
    std::function<double()> clock;  // monotonic seconds; the steady clock unless replaced

private:
    std::optional<QPointF> m_last;
    double m_readAt = 0;
    bool m_moved = true;
    std::function<void()> m_arm;
};

} // namespace Moppetry
