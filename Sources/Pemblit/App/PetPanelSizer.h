#pragma once

#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

namespace Pemblit {

// Keeps the floating pet panel as large as its content wants: growth is applied at once,
// shrinking only when no other size arrives within 0.25 s, so a burst of layout changes never
// makes the panel flicker smaller. The panel keeps its right and bottom edges and stays within
// its screen's visible frame grown by the transparent padding. Main thread.
class PetPanelSizer {
public:
    static constexpr int padding = 14;       // around the content, on every side
    static constexpr int edgeDistance = 30;  // of the content from the screen's right and bottom at launch
    static constexpr double shrinkDelay = 0.25; // seconds
    static QRect fallbackVisibleFrame() { return {0, 0, 1400, 900}; }

    // Runs `action` after `seconds` unless the returned cancel is called first.
    using Cancel = std::function<void()>;
    using Schedule = std::function<Cancel(double seconds, std::function<void()> action)>;

    struct Panel {
        std::function<QRect()> frame;
        std::function<void(const QRect&)> setFrame;
        // The visible frame of the panel's screen (or else the main screen); none without a screen.
        std::function<std::optional<QRect>()> visibleFrame;
    };

    explicit PetPanelSizer(Panel panel, Schedule schedule = {});
    ~PetPanelSizer();

    // The panel's frame at launch for content of `content` size: padded, with the content 30
    // points from the right and bottom of the visible frame (1400 × 900 at the origin when
    // there is no screen).
    static QRect initialFrame(const QSize& content, std::optional<QRect> visible);
    static QSize padded(const QSize& content) { return content + QSize(2 * padding, 2 * padding); }

    // A new wanted panel size (already padded).
    void size(const QSize& wanted);
    // Applies a size now, keeping the right and bottom edges, clamped to the screen.
    void resize(const QSize& wanted);

    bool shrinkPending() const { return bool(m_cancelShrink); }

private:
    void cancelShrink();

    Panel m_panel;
    Schedule m_schedule;
    Cancel m_cancelShrink;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Pemblit
