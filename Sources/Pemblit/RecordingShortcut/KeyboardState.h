#pragma once

#include "Pemblit/RecordingShortcut/KeySample.h"

#include <cstdint>
#include <optional>

namespace Pemblit {

// The platform's key and button state behind the poller (X on Linux, fakes in tests). Answers
// only the questions asked; an implementation keeps no copy of the keyboard between calls.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    // The state that matters to a chord with the given key (Mac key code).
    virtual KeySample sample(std::optional<uint16_t> key) = 0;
    // Whether one key (Mac key code) is down.
    virtual bool isKeyDown(uint16_t macKeyCode) = 0;
};

} // namespace Pemblit
