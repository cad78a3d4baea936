#pragma once

#include <QObject>
#include <QWidget>

namespace Moppetry {

// Lets a container report drags over its whole area to the shared avatar pointer: while a button
// is held over the widget each move sets BotAvatarPointer::shared().location (global coordinates)
// and the release clears it. The widget's own handling of the events is left untouched.
class BotAvatarPointerTracker : public QObject {
    Q_OBJECT

public:
    // Installs a tracker on `widget`, owned by it.
    static BotAvatarPointerTracker* install(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BotAvatarPointerTracker(QWidget* widget);
    bool m_pressed = false;
};

} // namespace Moppetry
