#pragma once

#include "Pemblit/Permissions/PermissionStatus.h"

namespace Pemblit {

// Always granted: demo mode and previews.
class AllowedPermissions : public PermissionStatus {
public:
    bool isGranted() const override { return true; }
    void request() override {}
};

} // namespace Pemblit
