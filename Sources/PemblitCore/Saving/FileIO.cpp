#include "PemblitCore/Saving/FileIO.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pemblit {

namespace {

constexpr size_t chunkSize = 65536;

// A path with a NUL inside would silently name another file once cut at the NUL.
bool hasNul(const JSString& path)
{
    return path.view().find(u'\0') != std::u16string_view::npos;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the close's own failure.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// The folder of a path, for syncing a rename; "." for a bare name.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the finished sibling its final name unless that name is taken.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without the flag: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

std::atomic<unsigned> siblingCounter{0};

} // namespace

FileIO::Bytes FileIO::read(const JSString& path)
{
    if (hasNul(path)) throw FileError(EINVAL, "open", path);
    const std::string file = path.utf8();
    // Non-blocking, so a FIFO planted in the file's place cannot stall the open; only regular files are
    // read, so neither a FIFO nor a device such as /dev/zero is read at all.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) throw FileError(errno, "open", path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw FileError(errno, "fstat", path);
    if ((info.st_mode & S_IFMT) == S_IFDIR) throw FileError(EISDIR, "read", path);
    if ((info.st_mode & S_IFMT) != S_IFREG) throw FileError(EINVAL, "read", path);
    Bytes bytes;
    std::vector<uint8_t> chunk(chunkSize);
    for (;;) {
        const ssize_t count = ::read(fd.get(), chunk.data(), chunk.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throw FileError(errno, "read", path);
        }
        if (count == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
    }
    return bytes;
}

void FileIO::writeAll(int32_t descriptor, const Bytes& bytes, const JSString& path)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throw FileError(errno, "write", path);
        }
        if (wrote == 0) throw FileError(EIO, "write", path);
        done += static_cast<size_t>(wrote);
    }
}

void FileIO::copyExclusive(const JSString& source, const JSString& destination)
{
    const Bytes bytes = read(source);
    const std::string from = source.utf8();
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0) throw FileError(errno, "stat", source);
    if (hasNul(destination)) throw FileError(EINVAL, "copyfile", destination);
    const mode_t mode = info.st_mode & 07777;
    const std::string to = destination.utf8();

    // Owner-only from the first moment; the source's bits are set once the bytes are in.
    std::string sibling;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        sibling = to + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(siblingCounter++);
        created = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (created < 0 && errno != EEXIST) break;
    }
    if (created < 0) throw FileError(errno, "copyfile", destination);
    Descriptor fd(created);
    try {
        writeAll(fd.get(), bytes, destination);
        ::fchmod(fd.get(), mode);
        if (::fsync(fd.get()) != 0) throw FileError(errno, "write", destination);
        if (fd.close() != 0) throw FileError(errno, "write", destination);
        if (renameNoReplace(sibling, to) != 0) throw FileError(errno, "copyfile", destination);
    } catch (...) {
        ::unlink(sibling.c_str());
        throw;
    }
    syncFolder(parentOf(to));
}

} // namespace pemblit
