/*
 * Joins one lazily created, process-wide state to a key source and a chord tracker. poll() takes a
 * sample from the keyboard and feeds it to the tracker; isHeld() then answers from that last
 * reading without touching the keyboard. Changing the shortcut, the pause or the keyboard restarts
 * the tracker, so progress on a chord never carries over.
 */
#include "Pemblit/RecordingShortcut/RecordingShortcut.h"

#include "Pemblit/RecordingShortcut/XKeyboardState.h"
#include "Pemblit/TalkShortcut/MacKeyCodes.h"

namespace Pemblit {

namespace {

struct PollerState {
    TalkShortcut shortcut;
    bool paused = false;
    ChordTracker tracker{TalkShortcut::defaultShortcut()};
    std::shared_ptr<KeyboardState> keyboard;
    bool openedDisplay = false;
};

PollerState& state()
{
    static PollerState s;
    return s;
}

KeyboardState* keyboard()
{
    PollerState& s = state();
    if (!s.keyboard && !s.openedDisplay) {
        // One attempt per process: without an X display the chord is simply never held.
        s.openedDisplay = true;
        s.keyboard = XKeyboardState::open();
    }
    return s.keyboard.get();
}

} // namespace

const TalkShortcut& RecordingShortcut::shortcut()
{
    return state().shortcut;
}

void RecordingShortcut::setShortcut(const TalkShortcut& shortcut)
{
    state().shortcut = shortcut;
    state().tracker.track(shortcut);
}

bool RecordingShortcut::paused()
{
    return state().paused;
}

void RecordingShortcut::setPaused(bool paused)
{
    state().paused = paused;
    state().tracker.track(state().shortcut);
}

void RecordingShortcut::poll()
{
    PollerState& s = state();
    if (s.paused)
        return;
    KeyboardState* k = keyboard();
    // With no keyboard, the empty sample reads as everything released, which clears the tracker.
    s.tracker.update(k ? k->sample(s.tracker.key) : KeySample{});
}

bool RecordingShortcut::isHeld()
{
    return !state().paused && state().tracker.isHeld();
}

bool RecordingShortcut::isHeldNow()
{
    poll();
    return isHeld();
}

int RecordingShortcut::eventSource()
{
    KeyboardState* k = keyboard();
    return k ? k->eventSource() : -1;
}

bool RecordingShortcut::takeEvents(bool read)
{
    KeyboardState* k = keyboard();
    return k && k->takeEvents(read);
}

bool RecordingShortcut::isKeyDown(uint16_t macKeyCode)
{
    // Tested before keyboard() is called, so asking about another key never opens the display.
    if (macKeyCode != MacKeyCodes::escape)
        return false;
    KeyboardState* k = keyboard();
    return k && k->isKeyDown(macKeyCode);
}

const ChordTracker& RecordingShortcut::current()
{
    return state().tracker;
}

void RecordingShortcut::setKeyboard(std::shared_ptr<KeyboardState> keyboard)
{
    state().keyboard = std::move(keyboard);
    // After a null keyboard, this lets the next keyboard() call try the display once more, even if
    // an earlier attempt failed.
    state().openedDisplay = false;
    state().tracker.track(state().shortcut);
}

} // namespace Pemblit
