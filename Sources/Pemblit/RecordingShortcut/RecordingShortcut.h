#pragma once

#include "Pemblit/RecordingShortcut/ChordTracker.h"
#include "Pemblit/RecordingShortcut/KeyboardState.h"
#include "Pemblit/TalkShortcut/TalkShortcut.h"

#include <cstdint>
#include <memory>

namespace Pemblit {

// The push-to-talk key poller: process-wide state, main thread only. The core calls poll() and
// then isHeld() whenever takeEvents() reports a change on eventSource(), or on a 1/30 s tick
// where the keyboard has no event source. Reads the X display named by DISPLAY unless a keyboard
// is installed.
class RecordingShortcut {
public:
    static const TalkShortcut& shortcut();
    // Tracks this chord from a full release.
    static void setShortcut(const TalkShortcut& shortcut);
    static bool paused();
    // While paused (a new shortcut is being recorded) polls ignore the keys; each change also
    // starts tracking the shortcut afresh.
    static void setPaused(bool paused);

    static void poll();
    static bool isHeld();
    // Reads the keyboard now rather than trusting the last poll: a release since then counts.
    static bool isHeldNow();
    // The keyboard's event source, or -1 when it has to be polled (or there is no keyboard).
    static int eventSource();
    // Whether a key or button went down or up since the last call (always false without a source).
    // Without `read`, only the events a reply already brought in count: no read of the source.
    static bool takeEvents(bool read = true);
    // Whether Escape (53) is down, for the pen. The poller reads the whole keyboard, so it answers
    // for no other key: any other code is false. False without a readable keyboard.
    static bool isKeyDown(uint16_t macKeyCode);

    static const ChordTracker& current();

    // Replaces the platform's key state (tests); nullptr goes back to the X display.
    static void setKeyboard(std::shared_ptr<KeyboardState> keyboard);
};

} // namespace Pemblit
