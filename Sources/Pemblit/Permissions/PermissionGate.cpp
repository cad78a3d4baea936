/*
 * Builds the relaunch command; the extra "sh" fills $0, so the pid is $1 and the path $2.
 */
#include "Pemblit/Permissions/PermissionGate.h"

namespace Pemblit {

PermissionGate::Command PermissionGate::relaunchCommand(int32_t pid, const std::string& executable)
{
    return {"/bin/sh",
            {"-c", "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"", "sh", std::to_string(pid),
             executable}};
}

} // namespace Pemblit
