#pragma once

// FileIO: the helper's few synchronous POSIX file operations. Each blocks the calling thread
// and throws FileError, naming the step that failed and the path it was given, and nothing else.

#include "PemblitCore/Saving/FileError.h"

#include <cstdint>
#include <vector>

namespace pemblit {

class FileIO {
public:
    FileIO() = delete;

    using Bytes = std::vector<uint8_t>;

    // The whole file. A directory fails with EISDIR, call "read".
    static Bytes read(const JSString& path);
    // Writes every byte to the open descriptor; neither syncs nor closes it.
    static void writeAll(int32_t descriptor, const Bytes& bytes, const JSString& path);
    // Copies the source to a destination that must not exist yet (EEXIST, call "copyfile"),
    // with the source's permission bits. The bytes go to a private sibling first, are synced
    // and only then take the destination's name, so a failed copy leaves no partial file.
    static void copyExclusive(const JSString& source, const JSString& destination);
};

} // namespace pemblit
