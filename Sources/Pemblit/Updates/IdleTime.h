#pragma once

namespace Pemblit {

// Seconds since the last input event of the X session (the screen saver extension's idle
// time). 0 when there is no X display or no extension, so nothing counts as idle then.
class IdleTime {
public:
    static double seconds();
};

} // namespace Pemblit
