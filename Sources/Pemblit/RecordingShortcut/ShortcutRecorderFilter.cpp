#include "Pemblit/RecordingShortcut/ShortcutRecorderFilter.h"

#include "Pemblit/TalkShortcut/MacKeyCodes.h"

#include <QKeyEvent>
#include <QWindow>

#include <X11/keysym.h>

namespace Pemblit {

namespace {

// XF86Fn: the Fn key, where a keymap has it (its symbol is the input code 0x1d0 above 0x10081000).
constexpr unsigned long fnKeysym = 0x100811d0;

// The modifier a key stands for, by its X symbol; 0 for an ordinary key.
int modifierBit(quint32 keysym)
{
    using M = TalkShortcut::Modifiers;
    switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
        return M::shift;
    case XK_Control_L:
    case XK_Control_R:
        return M::control;
    case XK_Alt_L:
    case XK_Alt_R:
        return M::option;
    case XK_Super_L:
    case XK_Super_R:
        return M::command;
    case fnKeysym:
        return M::fn;
    default:
        return 0;
    }
}

} // namespace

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
    int bit = modifierBit(key->nativeVirtualKey());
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
