#pragma once

#include "Pemblit/ScreenCapture/OverlayPanel.h"

namespace Pemblit {

// The floating pet's window. Screen capture shows it only in a mark's capture when the
// application edits itself and the pet lies under the mark.
class PetPanel : public OverlayPanel {
    Q_OBJECT
public:
    explicit PetPanel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};

} // namespace Pemblit
