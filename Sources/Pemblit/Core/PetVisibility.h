#pragma once

namespace Pemblit {

// What decides whether the floating pet panel shows.
struct PetVisibility {
    bool onlyDuringTalk = false;
    bool talkKeyHeld = false;
    bool voiceOn = false;
    bool settlingMarks = false;
    bool hasCards = false;
    bool needsAttention = false;

    // Hidden only when it should show during talk alone and nothing else is going on.
    bool showsPanel() const
    {
        return !onlyDuringTalk || talkKeyHeld || voiceOn || settlingMarks || hasCards || needsAttention;
    }
    bool operator==(const PetVisibility&) const = default;
};

} // namespace Pemblit
