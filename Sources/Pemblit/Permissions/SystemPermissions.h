#pragma once

#include "Pemblit/Permissions/PermissionStatus.h"

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace Pemblit {

// X11 has no screen-recording grant: capture is allowed when a 1 × 1 grab of the display works.
// A Wayland session never grants it (its X compatibility server shows no other windows).
class SystemPermissions : public PermissionStatus {
public:
    // The display to try; empty means DISPLAY.
    explicit SystemPermissions(std::string displayName = {});
    ~SystemPermissions() override;
    SystemPermissions(const SystemPermissions&) = delete;
    SystemPermissions& operator=(const SystemPermissions&) = delete;
    bool isGranted() const override;
    // Nothing to ask on X11.
    void request() override {}
    bool needsX11Session() const override;

private:
    std::string m_displayName;
    // Kept across checks; main thread only, as every check is.
    mutable xcb_connection_t* m_connection = nullptr;
    mutable uint32_t m_root = 0;
};

} // namespace Pemblit
