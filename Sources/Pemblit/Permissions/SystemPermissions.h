#pragma once

#include "Pemblit/Permissions/PermissionStatus.h"

#include <string>

namespace Pemblit {

// X11 has no screen-recording grant: capture is allowed when a 1 × 1 grab of the display works.
// A Wayland session never grants it (its X compatibility server shows no other windows).
class SystemPermissions : public PermissionStatus {
public:
    // The display to try; empty means DISPLAY.
    explicit SystemPermissions(std::string displayName = {});
    bool isGranted() const override;
    // Nothing to ask on X11.
    void request() override {}
    bool needsX11Session() const override;

private:
    std::string m_displayName;
};

} // namespace Pemblit
