#include "PemblitDockTile/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace PemblitDockTile {

std::optional<QByteArray> RegularFile::read(const QString& path, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so a FIFO does not hold the open; what was opened is then checked.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte past the size tells a file that grew since fstat: it is not read.
    QByteArray bytes(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    bool failed = false;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR) continue;
        failed = got < 0;
        if (got <= 0) break;
        filled += got;
    }
    ::close(fd);
    if (failed || filled == bytes.size()) return std::nullopt;
    bytes.truncate(filled);
    return bytes;
}

} // namespace PemblitDockTile
