#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pemblit {

// The state of the permissions screen: granted and in force, and whether the person was asked.
struct PermissionGate {
    bool isOpen = false;
    bool asked = false;

    struct Command {
        std::string executable;
        std::vector<std::string> arguments;
        bool operator==(const Command&) const = default;
    };
    // A shell that waits until process `pid` has ended, then starts `executable` again. Both
    // travel as positional arguments, never inside the script.
    static Command relaunchCommand(int32_t pid, const std::string& executable);

    bool operator==(const PermissionGate&) const = default;
};

} // namespace Pemblit
