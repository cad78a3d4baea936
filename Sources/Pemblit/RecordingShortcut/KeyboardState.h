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
    // A descriptor that turns readable when a key or button may have gone down or up; -1 when
    // the state has to be polled instead.
    virtual int eventSource() const { return -1; }
    // Takes what has arrived on the source: whether a key or button went down or up since the
    // last call. Which key it was is never read. Without `read`, only what an earlier reply
    // brought in along with it is taken, and the source itself is not read.
    virtual bool takeEvents(bool read = true) { (void)read; return false; }
};

} // namespace Pemblit
