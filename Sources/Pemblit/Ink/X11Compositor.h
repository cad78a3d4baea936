#pragma once

namespace Pemblit {

// The window holding the compositing manager's selection on the application's X display; 0 (None)
// when none runs, and off X11.
unsigned long compositorOwner();

// Whether a compositing manager runs on the X display (translucent windows then blend). False
// off X11.
inline bool compositorRunning() { return compositorOwner() != 0; }

} // namespace Pemblit
