/*
 * Reads files and folders with direct POSIX calls, where a path that cannot be opened comes back
 * absent or empty instead of raising an error. Text is taken from regular files only, under a byte
 * cap that is tested on the path, on the open descriptor and on the bytes read. The containment
 * test resolves a path through its links and compares the outcome with a root the caller has
 * already resolved.
 */
#include "PemblitCore/Locator/LocatorFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemblit {

std::optional<JSString> LocatorFiles::readText(const JSString& path, size_t limit)
{
    const std::string name = path.utf8();
    struct stat info;
    if (::lstat(name.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > limit) return std::nullopt;
    // No link may stand in its place between the check and the open, and a swapped-in pipe must
    // not block the open.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat opened;
    // The path may name another file by now, so type and size are tested again on the descriptor
    // that is actually read.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        static_cast<uint64_t>(opened.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte past the limit tells a file that grew since the check.
    std::string bytes(static_cast<size_t>(opened.st_size) + 1, '\0');
    size_t filled = 0;
    bool failed = false;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
        // A full buffer means the file outgrew its recorded size. It doubles, but never beyond
        // limit + 1: with a limit of 100 and a size of 40 it goes 41, 82, 101, and a 101st byte
        // ends the loop and refuses the file.
        if (filled == bytes.size() && filled <= limit) bytes.resize(std::min(limit + 1, bytes.size() * 2));
    }
    ::close(fd);
    if (failed || filled > limit) return std::nullopt;
    bytes.resize(filled);
    // An empty file passes this test and gives an empty string, not none.
    if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) return std::nullopt;
    return JSString::fromUTF8(bytes.data(), bytes.size());
}

std::vector<JSString> LocatorFiles::readdir(const JSString& path)
{
    DIR* folder = ::opendir(path.utf8().c_str());
    if (folder == nullptr) return {};
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    // std::string compares as unsigned bytes (char_traits<char>::lt), which is code point order.
    std::sort(names.begin(), names.end());
    std::vector<JSString> out;
    out.reserve(names.size());
    for (const std::string& name : names)
        out.push_back(JSString::fromUTF8(name.data(), name.size()));
    return out;
}

std::string LocatorFiles::realPath(const JSString& path)
{
    char* resolved = ::realpath(path.utf8().c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool LocatorFiles::inside(const std::string& realRoot, const JSString& path)
{
    if (realRoot.empty()) return false;
    const std::string real = realPath(path);
    if (real.empty()) return false;
    if (real == realRoot) return true;
    // The closing slash keeps a sibling out: "/a/bc" is not inside "/a/b". The root "/" already
    // ends in one.
    const std::string prefix = realRoot == "/" ? realRoot : realRoot + "/";
    return real.compare(0, prefix.size(), prefix) == 0;
}

} // namespace pemblit
