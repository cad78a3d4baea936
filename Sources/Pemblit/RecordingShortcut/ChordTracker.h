#pragma once

#include "Pemblit/RecordingShortcut/KeySample.h"
#include "Pemblit/TalkShortcut/TalkShortcut.h"

#include <cstdint>
#include <optional>

namespace Pemblit {

// Tracks one chord across polls so that it counts only when pressed cleanly: exactly its
// modifiers, its key if it has one, no other key and no mouse button before it became active.
// Once broken or spoiled it stays off until everything is released.
class ChordTracker {
public:
    static constexpr int shiftFlag = 0x20000;
    static constexpr int controlFlag = 0x40000;
    static constexpr int optionFlag = 0x80000;
    static constexpr int commandFlag = 0x100000;
    static constexpr int fnFlag = 0x800000;
    static constexpr int capsLockFlag = 0x10000; // ignored
    static constexpr int modifierMask = 0x9e0000;

    static int flags(TalkShortcut::Modifiers modifiers);

    ChordTracker() = default;
    explicit ChordTracker(const TalkShortcut& shortcut) { track(shortcut); }

    // Watches this chord from a full release.
    void track(const TalkShortcut& shortcut);
    // One poll's reading.
    void update(const KeySample& sample);
    // Held: active, exactly the required modifiers down and the key (if any) down, as last read.
    bool isHeld() const;

    int requiredFlags = optionFlag | commandFlag; // M
    std::optional<uint16_t> key;                  // K
    int seenFlags = 0;                            // S
    bool keyWasDown = false;                      // W
    bool spoiled = false;                         // X
    bool active = false;                          // A
    // The last poll's chord state: the modifier flags and whether the key was down.
    int flagsNow = 0;
    bool keyDownNow = false;
};

} // namespace Pemblit
