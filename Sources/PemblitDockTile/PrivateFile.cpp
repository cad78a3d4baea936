#include "PemblitDockTile/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace PemblitDockTile {

namespace {

[[noreturn]] void fail(int error, const char* what, const QByteArray& path)
{
    throw std::system_error(error, std::generic_category(), std::string(what) + " " + path.toStdString());
}

} // namespace

void PrivateFile::makeFolder(const QString& folder)
{
    QByteArray path = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    struct stat info{};
    if (::stat(path.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) fail(ENOTDIR, "cannot use", path);
        return;
    }
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        QByteArray part = slash < 0 ? path : path.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) fail(errno, "cannot create", part);
        if (slash < 0) break;
    }
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) fail(ENOTDIR, "cannot create", path);
}

void PrivateFile::write(const QString& file, const QByteArray& bytes)
{
    QByteArray target = QFile::encodeName(file);
    QByteArray temporary = target + ".XXXXXX";
    int fd = ::mkstemp(temporary.data()); // 0600 from creation
    if (fd < 0) fail(errno, "cannot write", target);
    auto abandon = [&](int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.constData());
        fail(error, "cannot write", target);
    };
    qsizetype done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) abandon(n < 0 ? errno : EIO);
        done += n;
    }
    if (::fsync(fd) != 0) abandon(errno);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) abandon(errno);
    if (::rename(temporary.constData(), target.constData()) != 0) abandon(errno);
}

} // namespace PemblitDockTile
