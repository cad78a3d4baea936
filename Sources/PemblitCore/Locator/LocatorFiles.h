#pragma once

// LocatorFiles: the source locator's two file operations. Both are synchronous, stateless and
// callable from any thread; neither reports errors (a file or folder that cannot be read is
// simply absent).

#include "PemblitCore/JS/JSString.h"

#include <optional>
#include <string>
#include <vector>

namespace pemblit {

class LocatorFiles {
public:
    LocatorFiles() = delete;

    // The text of a regular file (not a link) of at most `limit` bytes without NUL bytes,
    // decoded as UTF-8.
    static std::optional<JSString> readText(const JSString& path, size_t limit);
    // The entry names of a folder, sorted by their bytes; empty when it cannot be read.
    static std::vector<JSString> readdir(const JSString& path);

    // The real path (every link resolved), or empty when there is none.
    static std::string realPath(const JSString& path);
    // True when `path` resolves to `realRoot` or to something below it.
    static bool inside(const std::string& realRoot, const JSString& path);
};

} // namespace pemblit
