#pragma once

// NodeFS: whole-file reading (FileIO::read: regular files only) that fails with the messages
// of Node.js's fs.readFile, so a missing or unreadable image ends a turn with a familiar text.

#include "PemblitCore/JS/JSError.h"

#include <cstdint>
#include <vector>

namespace pemblit {

class NodeFS {
public:
    NodeFS() = delete;

    // The file's bytes; throws a JSError such as "ENOENT: no such file or directory, open 'p'".
    static std::vector<uint8_t> readFile(const JSString& path);
    // libuv's description of an errno, e.g. "no such file or directory".
    static JSString description(int32_t error);
};

} // namespace pemblit
