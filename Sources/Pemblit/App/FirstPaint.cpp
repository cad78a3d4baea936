#include "Pemblit/App/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace Pemblit {

FirstPaint::FirstPaint(QWidget* window, std::function<void()> painted) : QObject(window), m_painted(std::move(painted))
{
    window->installEventFilter(this);
}

void FirstPaint::watch(QWidget* window, std::function<void()> painted)
{
    new FirstPaint(window, std::move(painted));
}

bool FirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // The window's children paint after it and the frame goes out after them, in this same turn
        // of the loop: a zero timer comes after all of that.
        QTimer::singleShot(0, parent(), std::move(m_painted));
        deleteLater();
    }
    return false;
}

} // namespace Pemblit
