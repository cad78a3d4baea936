/*
 * Passes parent and flags to OverlayPanel, adding no setup here.
 */
#include "Pemblit/ScreenCapture/PetPanel.h"

namespace Pemblit {

PetPanel::PetPanel(QWidget* parent, Qt::WindowFlags flags) : OverlayPanel(parent, flags) {}

} // namespace Pemblit
