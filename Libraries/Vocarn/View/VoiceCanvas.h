#pragma once

#include "Vocarn/Emotion/VoiceMood.h"
#include "Vocarn/View/OrbEngine.h"
#include "Vocarn/View/VoiceSource.h"
#include "Vocarn/View/VoiceState.h"
#include "Vocarn/View/VoiceStyle.h"

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

namespace Cadence {
class FrameClockLink;
}

namespace Vocarn {

// The widget that draws the voice orb: a size × size square centred in the widget, redrawn on a
// 60 Hz timer while visible and not paused. A lean may spill into the widget's room beside the square.
class VoiceCanvas : public QWidget {
    Q_OBJECT

public:
    VoiceCanvas(PresetResolver resolve, VoiceState state, VoiceSource source, VoiceStyle style,
                std::optional<VoiceMood> mood, std::optional<double> direction, double size, bool colourful,
                QWidget* parent = nullptr);

    VoiceState state() const { return m_state; }
    const VoiceStyle& style() const { return m_style; }
    double orbSize() const { return m_size; }

    void setResolve(PresetResolver resolve);
    void setState(VoiceState state);
    void setSource(VoiceSource source);
    void setStyle(const VoiceStyle& style);
    void setMood(std::optional<VoiceMood> mood);
    void setDirection(std::optional<double> direction);
    void setOrbSize(double size);
    void setColourful(bool colourful);
    // The platform has no reduce-motion setting to follow; hosts may pass their own.
    void setReduceMotion(bool reduce);

    QSize sizeHint() const override;

    // Draws one frame at `now` seconds into a painter whose origin is the widget's top left.
    void renderFrame(QPainter& painter, double now);
    bool isDark() const;
    OrbEngine& engine() { return m_engine; }
    // Whether frames are being drawn: only while shown and not paused.
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    PresetResolver m_resolve;
    VoiceState m_state;
    VoiceSource m_source;
    VoiceStyle m_style;
    std::optional<VoiceMood> m_mood;
    std::optional<double> m_direction;
    double m_size;
    bool m_colourful;
    bool m_reduceMotion = false;
    struct Layout {
        LeanAmounts lean;
        double leanMargin = 0;
    };
    std::optional<Layout> m_layout; // the preset's lean, resolved once per size, style or preset
    OrbEngine m_engine;
    Cadence::FrameClockLink* m_frames = nullptr; // the window's frame clock while animating
    QElapsedTimer m_clock;
};

} // namespace Vocarn
