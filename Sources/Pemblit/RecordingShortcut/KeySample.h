#pragma once

namespace Pemblit {

// What one poll learns from the hardware, and nothing more: the chord's modifier flags, its key,
// whether some other key is down (not which), and the two main mouse buttons.
struct KeySample {
    int flags = 0;          // event flags of the held modifiers, within ChordTracker::modifierMask
    bool keyDown = false;   // the chord's key, when it has one
    bool otherKeyDown = false;
    bool leftButton = false;
    bool rightButton = false;
};

} // namespace Pemblit
