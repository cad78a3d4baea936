#include "Pemblit/RecordingShortcut/ChordTracker.h"

namespace Pemblit {

int ChordTracker::flags(TalkShortcut::Modifiers modifiers)
{
    using M = TalkShortcut::Modifiers;
    int f = 0;
    if (modifiers.contains(M::fn))
        f |= fnFlag;
    if (modifiers.contains(M::control))
        f |= controlFlag;
    if (modifiers.contains(M::option))
        f |= optionFlag;
    if (modifiers.contains(M::shift))
        f |= shiftFlag;
    if (modifiers.contains(M::command))
        f |= commandFlag;
    return f;
}

void ChordTracker::track(const TalkShortcut& shortcut)
{
    *this = ChordTracker();
    requiredFlags = flags(shortcut.modifiers);
    key = shortcut.key;
}

void ChordTracker::update(const KeySample& sample)
{
    int f = sample.flags & modifierMask;
    bool button = sample.leftButton || sample.rightButton;
    bool keyDown = key.has_value() && sample.keyDown;
    bool keyReady = !key || keyDown;
    flagsNow = f;
    keyDownNow = keyDown;

    if (f == 0 && !keyDown) {
        seenFlags = 0;
        keyWasDown = spoiled = active = false;
        return;
    }
    seenFlags |= f;

    // A mouse press before activation spoils the chord; while it is active the person draws.
    if (!spoiled && ((button && !active) || sample.otherKeyDown))
        spoiled = true;

    bool nowActive;
    if (spoiled) {
        keyWasDown = keyDown;
        nowActive = false;
    } else if (keyDown && !keyWasDown && (seenFlags != requiredFlags || f != requiredFlags)) {
        // The key went down while the wrong modifiers were held.
        spoiled = true;
        keyWasDown = true;
        nowActive = false;
    } else {
        keyWasDown = keyDown;
        nowActive = seenFlags == requiredFlags && f == requiredFlags && keyReady;
    }
    if (active && !nowActive)
        spoiled = true; // a broken chord comes back only after a full release
    active = nowActive;
}

bool ChordTracker::isHeld() const
{
    return active && flagsNow == requiredFlags && (!key || keyDownNow);
}

} // namespace Pemblit
