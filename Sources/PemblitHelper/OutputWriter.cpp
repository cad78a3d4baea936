/*
 * Writes a whole buffer with repeated write calls, because one call may take only part: after 3 of
 * 10 bytes, the next starts at offset 3 with 7 left.
 */
#include "PemblitHelper/OutputWriter.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace pemblit {

size_t OutputWriter::writeAll(int fd, const JSString& text)
{
    return writeAll(fd, text.utf8());
}

size_t OutputWriter::writeAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += static_cast<size_t>(count);
    }
    return bytes.size();
}

} // namespace pemblit
