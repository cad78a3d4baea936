/*
 * Mirrors mouse drags on one widget into the shared avatar pointer, writing a location on press
 * and on moves while pressed, and clearing it on release.
 */
#include "Moppetry/BotAvatarPointerTracker.h"

#include "Moppetry/BotAvatarPointer.h"

#include <QMouseEvent>

namespace Moppetry {

BotAvatarPointerTracker* BotAvatarPointerTracker::install(QWidget* widget) {
    auto* tracker = new BotAvatarPointerTracker(widget);
    widget->installEventFilter(tracker);
    return tracker;
}

BotAvatarPointerTracker::BotAvatarPointerTracker(QWidget* widget) : QObject(widget) {}

bool BotAvatarPointerTracker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        BotAvatarPointer::shared().location = static_cast<QMouseEvent*>(event)->globalPosition();
        break;
    case QEvent::MouseMove:
        // Widgets with mouse tracking also get moves with no button down; m_pressed keeps those
        // from counting as a drag.
        if (m_pressed) BotAvatarPointer::shared().location = static_cast<QMouseEvent*>(event)->globalPosition();
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        BotAvatarPointer::shared().location.reset();
        break;
    default: break;
    }
    // QObject's own filter returns false, so the event still reaches the widget.
    return QObject::eventFilter(watched, event);
}

} // namespace Moppetry
