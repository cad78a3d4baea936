#pragma once

#include "Pemblit/TalkShortcut/TalkShortcut.h"

#include <cstdint>
#include <optional>

namespace Pemblit {

// Records a new push-to-talk chord from key-down and modifier-change events. Modifiers alone:
// every modifier held during the gesture, taken when all are released. With a key: the modifiers
// held when the key goes down. Escape without modifiers cancels.
class ShortcutRecorder {
public:
    struct Outcome {
        bool canceled = false;
        TalkShortcut shortcut; // when not canceled
    };

    // The modifiers held now; an outcome when the gesture is over.
    std::optional<Outcome> modifiersChanged(TalkShortcut::Modifiers held);
    std::optional<Outcome> keyDown(uint16_t macKeyCode, bool isRepeat);

    // Shown by the settings row while recording.
    TalkShortcut::Modifiers recordingModifiers() const { return m_recording; }
    TalkShortcut::Modifiers recordedModifiers() const { return m_recorded; }

private:
    TalkShortcut::Modifiers m_recording;
    TalkShortcut::Modifiers m_recorded;
};

} // namespace Pemblit
