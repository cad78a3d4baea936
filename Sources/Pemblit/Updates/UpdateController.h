#pragma once

namespace Pemblit {

// The update framework's standard controller: it checks the feed and downloads on its own; the
// menus offer its check. No framework ships with the Linux build, so none is made there.
class UpdateController {
public:
    virtual ~UpdateController() = default;
    virtual void checkForUpdates() = 0;
};

} // namespace Pemblit
