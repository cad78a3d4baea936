/*
 * Shortens a path by comparing text alone, without asking the file system.
 */
#include "Pemblit/State/ProjectSuggestion.h"

namespace Pemblit {

std::string ProjectSuggestion::shortPath(const std::string& path, const std::string& home)
{
    if (home.empty() || home == "/")
        return path;
    // The slash test keeps /home/meadow/x from counting as inside /home/me.
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

} // namespace Pemblit
