#include "Pemblit/App/PetPanelSizer.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace Pemblit {

PetPanelSizer::PetPanelSizer(Panel panel, Schedule schedule) : m_panel(std::move(panel)), m_schedule(std::move(schedule))
{
    if (!m_schedule)
        m_schedule = [](double seconds, std::function<void()> action) -> Cancel {
            auto timer = new QTimer;
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
                timer->deleteLater();
                action();
            });
            timer->start(int(seconds * 1000));
            QPointer<QTimer> guard(timer);
            return [guard] {
                if (guard) {
                    guard->stop();
                    guard->deleteLater();
                }
            };
        };
}

PetPanelSizer::~PetPanelSizer()
{
    *m_alive = false;
    cancelShrink();
}

QRect PetPanelSizer::initialFrame(const QSize& content, std::optional<QRect> visible)
{
    const QRect screen = visible.value_or(fallbackVisibleFrame());
    const QSize size = padded(content);
    // Qt's y grows downwards: the bottom edge is kept at the visible frame's bottom less 30 + 14.
    const int right = screen.x() + screen.width() - edgeDistance + padding;
    const int bottom = screen.y() + screen.height() - edgeDistance + padding;
    return {right - size.width(), bottom - size.height(), size.width(), size.height()};
}

void PetPanelSizer::cancelShrink()
{
    if (m_cancelShrink) {
        Cancel cancel = std::move(m_cancelShrink);
        m_cancelShrink = nullptr;
        cancel();
    }
}

void PetPanelSizer::size(const QSize& wanted)
{
    cancelShrink();
    const QRect frame = m_panel.frame();
    if (frame.size() == wanted)
        return;
    if (wanted.width() > frame.width() || wanted.height() > frame.height()) {
        resize(wanted);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_cancelShrink = m_schedule(shrinkDelay, [this, alive, wanted] {
        if (auto live = alive.lock(); !live || !*live)
            return;
        m_cancelShrink = nullptr;
        resize(wanted);
    });
}

void PetPanelSizer::resize(const QSize& wanted)
{
    const QRect frame = m_panel.frame();
    if (frame.size() == wanted)
        return;
    const int right = frame.x() + frame.width();
    const int bottom = frame.y() + frame.height();
    int x = right - wanted.width();
    int y = bottom - wanted.height();
    if (const std::optional<QRect> visible = m_panel.visibleFrame()) {
        // The transparent padding may hang over the visible frame; the content may not.
        const QRect bounds = visible->adjusted(-padding, -padding, padding, padding);
        const int maxX = bounds.x() + bounds.width();
        const int maxY = bounds.y() + bounds.height();
        x = std::max(bounds.x(), std::min(maxX - wanted.width(), x));
        y = std::max(bounds.y(), std::min(maxY - wanted.height(), y));
    }
    m_panel.setFrame(QRect(x, y, wanted.width(), wanted.height()));
}

} // namespace Pemblit
