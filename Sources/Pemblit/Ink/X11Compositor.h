#pragma once

namespace Pemblit {

// Whether a compositing manager runs on the X display (translucent windows then blend). False
// off X11.
bool compositorRunning();

} // namespace Pemblit
