#include "Pemblit/App/PetPanelSizer.h"

#include <QEasingCurve>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Pemblit {

PetPanelSizer::PetPanelSizer(Panel panel, Schedule schedule, Clock clock)
    : m_panel(std::move(panel)), m_schedule(std::move(schedule)), m_clock(std::move(clock))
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
            timer->start(int(std::lround(seconds * 1000)));
            QPointer<QTimer> guard(timer);
            return [guard] {
                if (guard) {
                    guard->stop();
                    guard->deleteLater();
                }
            };
        };
    if (!m_clock)
        m_clock = [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        };
}

PetPanelSizer::~PetPanelSizer()
{
    *m_alive = false;
    cancelShrink();
    cancelFrame();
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

double PetPanelSizer::ease(double t)
{
    // The standard ease-out: a cubic Bézier from (0, 0) through (0, 0) and (0.58, 1) to (1, 1).
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return curve.valueForProgress(t);
}

QRect PetPanelSizer::between(const QRect& from, const QRect& to, double t)
{
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    // Edges, not sizes: a kept right or bottom edge never wobbles by a rounding.
    const int left = mix(from.x(), to.x());
    const int top = mix(from.y(), to.y());
    const int right = mix(from.x() + from.width(), to.x() + to.width());
    const int bottom = mix(from.y() + from.height(), to.y() + to.height());
    return {left, top, right - left, bottom - top};
}

QRect PetPanelSizer::targetFrame() const { return m_glide ? m_glide->to : m_panel.frame(); }

void PetPanelSizer::cancelShrink()
{
    if (m_cancelShrink) {
        Cancel cancel = std::move(m_cancelShrink);
        m_cancelShrink = nullptr;
        cancel();
    }
}

void PetPanelSizer::cancelFrame()
{
    if (m_cancelFrame) {
        Cancel cancel = std::move(m_cancelFrame);
        m_cancelFrame = nullptr;
        cancel();
    }
}

void PetPanelSizer::size(const QSize& wanted)
{
    cancelShrink();
    const QRect frame = targetFrame();
    if (frame.size() == wanted)
        return;
    if (wanted.width() > frame.width() || wanted.height() > frame.height()) {
        grow(wanted);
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

void PetPanelSizer::grow(const QSize& wanted)
{
    // A glide would clip the content for its length: the panel takes the new frame in one step,
    // also in the middle of a shrinking glide.
    const QRect to = frameFor(wanted);
    cancelFrame();
    m_glide.reset();
    if (to != m_panel.frame())
        m_panel.setFrame(to);
}

void PetPanelSizer::resize(const QSize& wanted)
{
    if (targetFrame().size() == wanted)
        return;
    // From wherever the panel is now, also in the middle of another glide.
    const QRect frame = m_panel.frame();
    const QRect to = frameFor(wanted);
    cancelFrame();
    m_glide = Glide{frame, to, m_clock()};
    step();
}

QRect PetPanelSizer::frameFor(const QSize& wanted) const
{
    const QRect aim = targetFrame();
    const int right = aim.x() + aim.width();
    const int bottom = aim.y() + aim.height();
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
    return {x, y, wanted.width(), wanted.height()};
}

void PetPanelSizer::step()
{
    if (!m_glide)
        return;
    const double elapsed = m_clock() - m_glide->start;
    // A millisecond short of the end is the end: no frame is left for it.
    const bool done = elapsed >= glideSeconds - 0.001;
    const QRect frame = done ? m_glide->to : between(m_glide->from, m_glide->to, ease(elapsed / glideSeconds));
    if (done)
        m_glide.reset();
    if (frame != m_panel.frame())
        m_panel.setFrame(frame);
    if (done)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_cancelFrame = m_schedule(std::min(frameSeconds, glideSeconds - elapsed), [this, alive] {
        if (auto live = alive.lock(); !live || !*live)
            return;
        m_cancelFrame = nullptr;
        step();
    });
}

} // namespace Pemblit
