/*
 * Reads files whole, but only regular ones and only up to a cap. The file is opened first and its
 * kind checked on the descriptor, so the check and the later reading concern the same file even if
 * the path changes in between.
 */
#include "Pemblit/Files/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Pemblit::RegularFile {

int open(const std::string& path, struct stat& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    // The error is kept in a variable because close may overwrite errno.
    if (error) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool readAll(int fd, std::size_t cap, std::string& into)
{
    into.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Checked before appending; exactly cap bytes still pass.
        if (into.size() + std::size_t(n) > cap) {
            into.clear();
            errno = EFBIG;
            return false;
        }
        into.append(buffer, std::size_t(n));
    }
}

bool read(const std::string& path, std::size_t cap, std::string& into)
{
    into.clear();
    struct stat info;
    const int fd = open(path, info);
    if (fd < 0)
        return false;
    // Larger than allowed already: not read at all.
    bool ok = std::size_t(info.st_size) <= cap;
    if (!ok)
        errno = EFBIG;
    else
        ok = readAll(fd, cap, into);
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

} // namespace Pemblit::RegularFile
