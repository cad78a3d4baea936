#pragma once

// Runs an install or sign-in command for the person in a terminal window: a small script in a
// private folder, started by the desktop's terminal (x-terminal-emulator, else $TERMINAL, else
// xterm). The script removes itself when it runs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

class TerminalCommand {
public:
    // Starts `program` with `arguments` detached; false when it cannot start.
    using Launcher = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
    // The full path of an executable named `name` on PATH (or the path itself), or none.
    using Finder = std::function<std::optional<std::string>(const std::string& name)>;

    static constexpr const char* failureText = "Couldn't open Terminal. Copy the command and run it there.";

    // Single-quoted for /bin/sh: any text stays one literal word.
    static std::string shellQuoted(const std::string& text);
    static std::string scriptText(const std::string& command);

    // The per-user 0700 folder for scripts; made when missing, refused when it is not a private
    // folder of ours (another owner, wider mode, a symbolic link).
    static std::optional<std::string> privateFolder(std::string* error = nullptr);
    // Creates a new script there exclusively (mode 0700); its path, or none.
    static std::optional<std::string> writeScript(const std::string& folder, const std::string& command);
    static std::optional<std::string> findTerminal(const Finder& find, const std::optional<std::string>& terminalVariable);

    // Writes the script and starts the terminal; false (script removed) when nothing could start.
    static bool run(const std::string& command, const Finder& find, const Launcher& launch,
                    const std::optional<std::string>& folder = std::nullopt);
    // The same with the process's PATH, $TERMINAL and a detached start.
    static bool run(const std::string& command);
};

} // namespace Pemblit
