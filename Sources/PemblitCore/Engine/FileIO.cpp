/*
 * Reads a whole file into memory in pieces of up to 64 KiB and turns a failed open or read into an
 * exception with errno, the call's name and the path.
 */
#include "PemblitCore/Engine/FileIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pemblit {

FileError::FileError(int32_t code, JSString call, JSString path)
    : code(code), call(std::move(call)), path(std::move(path))
{
    // The parameters of the same names have been moved from, so the text uses the members.
    m_what = this->call.utf8() + " " + this->path.utf8() + ": " + std::strerror(code);
}

std::vector<uint8_t> FileIO::read(const JSString& path)
{
    const std::string file = path.utf8();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(errno, "open", path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            // close may change errno, so the read's code is kept first.
            const int error = errno;
            ::close(fd);
            throw FileError(error, "read", path);
        }
        if (count == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    ::close(fd);
    return bytes;
}

} // namespace pemblit
