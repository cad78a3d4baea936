/*
 * Hands parent and flags straight to QWidget and sets up nothing more.
 */
#include "Pemblit/ScreenCapture/OverlayPanel.h"

namespace Pemblit {

OverlayPanel::OverlayPanel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

} // namespace Pemblit
