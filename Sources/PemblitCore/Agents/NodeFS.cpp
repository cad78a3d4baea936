#include "PemblitCore/Agents/NodeFS.h"

#include "PemblitCore/Agents/NodeArguments.h"
#include "PemblitCore/Agents/PosixChild.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemblit {

namespace {

struct ReadFailure {
    int code;
    const char* call;
};

std::vector<uint8_t> readWhole(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw ReadFailure{errno, "open"};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw ReadFailure{errno, "fstat"};
    if (S_ISDIR(info.st_mode)) throw ReadFailure{EISDIR, "read"};
    std::vector<uint8_t> bytes;
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    while (true) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            bytes.insert(bytes.end(), buffer, buffer + count);
        } else if (count == 0) {
            return bytes;
        } else if (errno != EINTR) {
            throw ReadFailure{errno, "read"};
        }
    }
}

} // namespace

JSString NodeFS::description(int32_t error)
{
    switch (error) {
    case EPERM:
        return JSString("operation not permitted");
    case ENOENT:
        return JSString("no such file or directory");
    case EACCES:
        return JSString("permission denied");
    case ENOTDIR:
        return JSString("not a directory");
    case ENFILE:
        return JSString("file table overflow");
    case EMFILE:
        return JSString("too many open files");
    case ELOOP:
        return JSString("too many symbolic links encountered");
    case ENAMETOOLONG:
        return JSString("name too long");
    default:
        break;
    }
    return JSString(std::strerror(error)).toLowerCase();
}

std::vector<uint8_t> NodeFS::readFile(const JSString& path)
{
    if (path.view().find(u'\0') != std::u16string_view::npos)
        throw JSError(JSString("The argument 'path' must be a string, Uint8Array, or URL without null bytes. "
                               "Received ") +
                      NodeArguments::inspected(path));
    try {
        return readWhole(path.utf8());
    } catch (const ReadFailure& failure) {
        if (failure.code == EISDIR) throw JSError("EISDIR: illegal operation on a directory, read");
        throw JSError(PosixChild::errnoName(failure.code) + JSString(": ") + description(failure.code) +
                      JSString(", ") + JSString(failure.call) + JSString(" '") + path + JSString("'"));
    }
}

} // namespace pemblit
