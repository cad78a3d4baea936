#pragma once

#include <cstdint>

class QScreen;

namespace Pemblit {

// A screen's 32-bit id, stable while the screen stays connected: derived from its output name,
// since positions in the screen list shift when screens come and go. Never 0.
uint32_t displayID(const QScreen* screen);
// The connected screen with that id, or null.
QScreen* screenWithID(uint32_t id);

} // namespace Pemblit
