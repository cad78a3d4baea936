#pragma once

#include <string>

namespace Pemblit {

// A project folder the helper suggests; identified by its path.
struct ProjectSuggestion {
    std::string path;

    // "~/…" for a path inside the home folder; the home folder itself and home "/" unchanged.
    static std::string shortPath(const std::string& path, const std::string& home);

    bool operator==(const ProjectSuggestion&) const = default;
};

} // namespace Pemblit
