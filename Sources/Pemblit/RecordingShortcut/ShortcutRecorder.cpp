/*
 * Keeps the modifiers held now apart from all those seen so far, since a key takes the first set
 * and a full release the second.
 */
#include "Pemblit/RecordingShortcut/ShortcutRecorder.h"

#include "Pemblit/TalkShortcut/MacKeyCodes.h"

namespace Pemblit {

std::optional<ShortcutRecorder::Outcome> ShortcutRecorder::modifiersChanged(TalkShortcut::Modifiers held)
{
    // Control, then Control+Shift, then Shift, then nothing gives Control+Shift.
    if (held.empty() && !m_recorded.empty())
        return Outcome{false, TalkShortcut{m_recorded, std::nullopt}};
    m_recorded |= held;
    m_recording = held;
    return std::nullopt;
}

std::optional<ShortcutRecorder::Outcome> ShortcutRecorder::keyDown(uint16_t macKeyCode, bool isRepeat)
{
    if (isRepeat)
        return std::nullopt;
    if (macKeyCode == MacKeyCodes::escape && m_recording.empty())
        return Outcome{true, {}};
    return Outcome{false, TalkShortcut{m_recording, macKeyCode}};
}

} // namespace Pemblit
