#pragma once

#include <string>

namespace Pemblit {

// One changed file of a task's diff; `path` is empty for text before the first file.
struct FileChange {
    std::string path;
    std::string diff;
    bool operator==(const FileChange&) const = default;
};

} // namespace Pemblit
