/*
 * Declares a widget that shows a voice state through a child canvas. Both constructors end in the
 * same set-up, the emotion being turned into a mood first. The setters update the copy held here
 * and then the canvas, while the getters read only that copy, so a change made directly through
 * canvas() doesn't show in them.
 */
#pragma once

#include "Cirvane/VoiceRingType.h"
#include "Vocarn/Emotion/VoiceMood.h"
#include "Vocarn/Emotion/VoiceOrbEmotion.h"
#include "Vocarn/View/ResolvedPreset.h"
#include "Vocarn/View/VoiceSource.h"
#include "Vocarn/View/VoiceState.h"
#include "Vocarn/View/VoiceStyle.h"

#include <QWidget>

#include <optional>

namespace Vocarn {
class VoiceCanvas;
}

namespace Cirvane {

// The voice ring: the orb canvas with the ring or the mono preset. It keeps no state of its own.
class VoiceRing : public QWidget {
    Q_OBJECT

public:
    VoiceRing(VoiceRingType type, Vocarn::VoiceState state, Vocarn::VoiceSource source, Vocarn::VoiceStyle style,
              std::optional<Vocarn::VoiceMood> mood, std::optional<double> direction, double size,
              QWidget* parent = nullptr);
    // The same with a coarse emotion in place of the mood.
    VoiceRing(VoiceRingType type, Vocarn::VoiceState state, Vocarn::VoiceSource source, Vocarn::VoiceStyle style,
              Vocarn::VoiceOrbEmotion emotion, std::optional<double> direction, double size, QWidget* parent = nullptr);

    VoiceRingType type() const { return m_type; }
    Vocarn::VoiceState state() const { return m_state; }
    // This reference, like those of style() and mood(), stays tied to the ring and shows later
    // changes.
    const Vocarn::VoiceSource& source() const { return m_source; }
    const Vocarn::VoiceStyle& style() const { return m_style; }
    const std::optional<Vocarn::VoiceMood>& mood() const { return m_mood; }
    std::optional<double> direction() const { return m_direction; }
    double ringSize() const { return m_size; }

    void setType(VoiceRingType type);
    void setState(Vocarn::VoiceState state);
    void setSource(Vocarn::VoiceSource source);
    void setStyle(const Vocarn::VoiceStyle& style);
    void setMood(std::optional<Vocarn::VoiceMood> mood);
    void setDirection(std::optional<double> direction);
    void setRingSize(double size);

    // The ring keeps ownership, so callers must not delete it.
    Vocarn::VoiceCanvas* canvas() const { return m_canvas; }
    QSize sizeHint() const override;

    // Static, so a preset can be had without a widget; resolver() binds all its arguments but the
    // size.
    static Vocarn::ResolvedPreset preset(VoiceRingType type, double size, double dots, double dotSize);
    static std::optional<Vocarn::VoiceMood> moodOf(std::optional<Vocarn::VoiceOrbEmotion> emotion);

private:
    Vocarn::PresetResolver resolver() const;

    VoiceRingType m_type;
    Vocarn::VoiceState m_state;
    Vocarn::VoiceSource m_source;
    Vocarn::VoiceStyle m_style;
    std::optional<Vocarn::VoiceMood> m_mood;
    std::optional<double> m_direction;
    // Side of the square that sizeHint() asks for, before rounding up.
    double m_size;
    Vocarn::VoiceCanvas* m_canvas = nullptr;
};

} // namespace Cirvane
