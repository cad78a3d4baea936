#pragma once

namespace Pemblit {

// Whether screen capture is allowed now, and a way to ask for it.
class PermissionStatus {
public:
    virtual ~PermissionStatus() = default;
    virtual bool isGranted() const = 0;
    virtual void request() = 0;
    // The session can never grant it (Wayland): only an X11 session can.
    virtual bool needsX11Session() const { return false; }
};

} // namespace Pemblit
