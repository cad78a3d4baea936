#include "Pemblit/RecordingShortcut/ShortcutRecorderFilter.h"

#include "Pemblit/RecordingShortcut/XModifierKeys.h"
#include "Pemblit/TalkShortcut/MacKeyCodes.h"

#include <QKeyEvent>
#include <QWindow>

namespace Pemblit {

ShortcutRecorderFilter::ShortcutRecorderFilter(QObject* parent) : QObject(parent) {}

bool ShortcutRecorderFilter::eventFilter(QObject* watched, QEvent* event)
{
    QEvent::Type type = event->type();
    if (m_done || (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
        return false;
    // Every key event reaches a window first; the widgets it is passed to would repeat it.
    if (!qobject_cast<QWindow*>(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int bit = XModifierKeys::modifierOf(key->nativeVirtualKey());
    if (bit) {
        if (type == QEvent::KeyPress)
            m_heldModifierKeys[key->nativeScanCode()] = bit;
        else if (type == QEvent::KeyRelease)
            m_heldModifierKeys.erase(key->nativeScanCode());
        else
            return false;
        TalkShortcut::Modifiers held;
        for (const auto& entry : m_heldModifierKeys)
            held |= TalkShortcut::Modifiers(entry.second);
        if (auto outcome = m_recorder.modifiersChanged(held))
            finish(*outcome); // the gesture is over: what is held now is no longer shown
        else
            emit modifiersChanged(held);
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so that no application shortcut fires while recording.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyRelease)
        return false;
    if (auto mac = MacKeyCodes::fromXKeycode(key->nativeScanCode())) {
        if (auto outcome = m_recorder.keyDown(*mac, key->isAutoRepeat()))
            finish(*outcome);
    }
    return true;
}

void ShortcutRecorderFilter::finish(const ShortcutRecorder::Outcome& outcome)
{
    m_done = true;
    if (outcome.canceled)
        emit canceled();
    else
        emit recorded(outcome.shortcut);
}

} // namespace Pemblit
