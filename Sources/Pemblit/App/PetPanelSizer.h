#pragma once

#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

namespace Pemblit {

// Keeps the floating pet panel as large as its content wants: growth happens at once, in one
// step, so content is never clipped; shrinking waits until no other size arrives within 0.25 s,
// so a burst of layout changes never makes the panel flicker smaller, and then glides over 0.2 s
// (ease-out) to its frame. The panel keeps its right and bottom edges and stays within its
// screen's visible frame grown by the transparent padding. Main thread.
class PetPanelSizer {
public:
    static constexpr int padding = 14;       // around the content, on every side
    static constexpr int edgeDistance = 30;  // of the content from the screen's right and bottom at launch
    static constexpr double shrinkDelay = 0.25; // seconds
    static constexpr double glideSeconds = 0.2;
    static constexpr double frameSeconds = 1.0 / 60;
    static QRect fallbackVisibleFrame() { return {0, 0, 1400, 900}; }

    // Runs `action` after `seconds` unless the returned cancel is called first.
    using Cancel = std::function<void()>;
    using Schedule = std::function<Cancel(double seconds, std::function<void()> action)>;
    // Seconds on a monotonic scale; only differences matter.
    using Clock = std::function<double()>;

    struct Panel {
        std::function<QRect()> frame;
        std::function<void(const QRect&)> setFrame;
        // The visible frame of the panel's screen (or else the main screen); none without a screen.
        std::function<std::optional<QRect>()> visibleFrame;
    };

    // Without a schedule and clock, main-thread timers and the steady clock.
    explicit PetPanelSizer(Panel panel, Schedule schedule = {}, Clock clock = {});
    ~PetPanelSizer();

    // The panel's frame at launch for content of `content` size: padded, with the content 30
    // points from the right and bottom of the visible frame (1400 × 900 at the origin when
    // there is no screen).
    static QRect initialFrame(const QSize& content, std::optional<QRect> visible);
    static QSize padded(const QSize& content) { return content + QSize(2 * padding, 2 * padding); }
    // The ease-out curve of the glide: progress 0…1 of time → progress of the frame.
    static double ease(double t);
    // The frame `t` (0…1) of the way from `from` to `to`, edge by edge, so an edge that does
    // not move stays exactly where it is.
    static QRect between(const QRect& from, const QRect& to, double t);

    // A new wanted panel size (already padded).
    void size(const QSize& wanted);
    // Glides to a size now, keeping the right and bottom edges, clamped to the screen.
    void resize(const QSize& wanted);
    // Takes a larger size now, in one step.
    void grow(const QSize& wanted);

    bool shrinkPending() const { return bool(m_cancelShrink); }
    bool gliding() const { return m_glide.has_value(); }
    // Where the panel is going: the glide's end, else the panel's frame.
    QRect targetFrame() const;

private:
    struct Glide {
        QRect from, to;
        double start = 0;
    };
    // The frame of that size, keeping the right and bottom edges of where the panel is going.
    QRect frameFor(const QSize& wanted) const;
    void cancelShrink();
    void cancelFrame();
    void step();

    Panel m_panel;
    Schedule m_schedule;
    Clock m_clock;
    Cancel m_cancelShrink;
    Cancel m_cancelFrame;
    std::optional<Glide> m_glide;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Pemblit
