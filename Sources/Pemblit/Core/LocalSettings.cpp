/*
 * Reads and writes the settings file in one private folder. Loading opens the file once and does
 * the mode change, the read and any rescue copy through that descriptor; if the content cannot be
 * read or decoded, it throws a SettingsError that carries the copy's path. If there is no settings
 * file, loading takes the project from session.json and saves it at once. Saving writes a sibling
 * file and renames it over the old one, so a reader finds either the old settings or the new ones,
 * not a mixture.
 */
#include "Pemblit/Core/LocalSettings.h"

#include "Pemblit/Files/RegularFile.h"
#include "Pemblit/State/RecordReader.h"
#include "PemblitCore/JS/JSON.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pemblit {

namespace {

std::string failure(const std::string& call, const std::string& path, int error)
{
    return call + " " + path + ": " + std::strerror(error);
}

// The settings are a few hundred bytes; the helper's state file holds at most 200 tasks.
constexpr size_t settingsCap = size_t(1) << 20;
constexpr size_t sessionCap = size_t(64) << 20;

// Owns the descriptor, so it is closed on each return and throw. Copying is disabled because a
// second close could hit an unrelated descriptor that has since been given the same number.
class FileCloser {
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() { ::close(m_fd); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

// write may take only part of the bytes, so the loop goes on from where it stopped. A result of
// zero counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// mkdir -p; each folder made here is 0700.
void makeFolders(const std::string& path)
{
    // Starts at 1 so the root slash is not made on its own: "/a/b" makes "/a" and then "/a/b". A
    // doubled or trailing slash only repeats a folder, which EEXIST lets pass.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw SettingsError(failure("mkdir", part, errno));
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the final path is
    // checked to be a folder.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw SettingsError(failure("stat", path, errno));
    if (!S_ISDIR(st.st_mode))
        throw SettingsError(failure("mkdir", path, ENOTDIR));
}

} // namespace

std::string LocalSettings::defaultDirectory()
{
    // Only an absolute path is accepted; an empty or relative value falls back to the folder under
    // HOME.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return std::string(data) + "/Pemblit";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Pemblit";
}

SavedSettings LocalSettings::load() const
{
    struct stat st;
    int fd = RegularFile::open(filePath(), st);
    if (fd < 0) {
        // Only a file that does not exist leads to the import. Other errors throw, because an
        // import would save over settings that are there but could not be opened.
        if (errno == ENOENT)
            return importPreviousSession();
        throw SettingsError(errno == EINVAL ? filePath() + " is not a regular file" : failure("open", filePath(), errno));
    }
    FileCloser closer(fd);
    makePrivate(fd, st);
    std::string bytes;
    if (!RegularFile::readAll(fd, settingsCap, bytes)) {
        // errno is saved first, since building the message and making the copy can both change it.
        int error = errno;
        throw SettingsError(failure("read", filePath(), error), keepAside(fd));
    }
    // Two degrees of damage are kept apart: settings listed here cost only a warning each, while a
    // DecodeError rejects the whole file and sets a copy aside.
    std::vector<std::string> unreadable;
    SavedSettings loaded;
    try {
        loaded = SavedSettings::decode(bytes, &unreadable);
    } catch (const DecodeError& e) {
        throw SettingsError(e.what(), keepAside(fd));
    }
    for (const std::string& key : unreadable)
        qWarning("Pemblit: the setting \"%s\" in %s has the wrong type; its default applies", key.c_str(),
                 filePath().c_str());
    return loaded;
}

// The key may be in the file: folder and file become private now, not only at the next save.
void LocalSettings::makePrivate(int fd, const struct stat& file) const
{
    // The mask 077 covers the group's and others' bits: 0644 leaves 044 and is narrowed to 0600,
    // while 0600 leaves 0 and is not touched. Only what this user owns is changed, and a failed
    // change does not stop the load.
    const uid_t me = ::geteuid();
    bool wider = false;
    if ((file.st_mode & 077) && file.st_uid == me && ::fchmod(fd, 0600) == 0)
        wider = true;
    struct stat folder;
    if (::stat(m_directory.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && (folder.st_mode & 077) &&
        folder.st_uid == me && ::chmod(m_directory.c_str(), 0700) == 0)
        wider = true;
    if (wider)
        qWarning("Pemblit: the settings in %s could be read by others; only you can read them now",
                 m_directory.c_str());
}

// A copy of an unreadable file beside it, so that saving this run's values does not lose it.
// The copy is named after its content, so the same unreadable file is kept once however often
// the application starts. Copied in pieces: the file may be of any size.
std::string LocalSettings::keepAside(int fd) const
{
    char buffer[65536];
    // The descriptor was already read by load, so its offset must go back to the start before the
    // hashing pass and again before the copying pass.
    auto rewind = [&] { return ::lseek(fd, 0, SEEK_SET) == 0; };
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    uint64_t size = 0;
    if (!rewind())
        return {};
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            hash = (hash ^ uint8_t(buffer[i])) * 1099511628211ull;
        size += uint64_t(n);
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    // The first try has no suffix, later ones end in "-1" to "-99". A regular file of the same
    // name and size is taken as the copy; a different size, as after an interrupted copy, moves on
    // to the next suffix.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = m_directory + "/settings.unreadable-" + name +
                           (attempt ? "-" + std::to_string(attempt) : std::string()) + ".json";
        int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0) {
            struct stat st;
            if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                uint64_t(st.st_size) == size)
                return path; // kept already
            if (errno == EEXIST)
                continue;
            return {};
        }
        bool ok = rewind();
        while (ok) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            ok = writeAll(out, std::string_view(buffer, size_t(n)));
        }
        ::close(out);
        // A partial copy is removed, and the empty path tells the caller that none was kept.
        if (!ok) {
            ::unlink(path.c_str());
            return {};
        }
        return path;
    }
    return {};
}

// A session file that is missing, malformed or without a working folder gives default settings and
// writes nothing. A successful import is saved, so the next load finds a settings file and does
// not import again. The save is outside the try block, so its SettingsError reaches the caller of
// load.
SavedSettings LocalSettings::importPreviousSession() const
{
    std::string bytes;
    if (!RegularFile::read(m_directory + "/session.json", sessionCap, bytes))
        return {};
    std::optional<ProjectConfig> config;
    try {
        pemblit::JSValue value = pemblit::JSON::parse(std::string_view(bytes));
        RecordReader r(value, "session");
        config = r.optionalRecord<ProjectConfig>("config");
    } catch (const std::exception&) {
        return {};
    }
    if (!config || config->cwd.empty())
        return {};
    SavedSettings imported;
    imported.project = config;
    save(imported);
    return imported;
}

void LocalSettings::save(const SavedSettings& settings) const
{
    makeFolders(m_directory);
    if (::chmod(m_directory.c_str(), 0700) != 0)
        throw SettingsError(failure("chmod", m_directory, errno));
    std::string bytes = settings.encode();

    // The sibling lies in the same folder because rename cannot move a file across file systems.
    // mkstemp overwrites the X's in place, so from then on the string holds the real name used for
    // clean-up.
    std::string sibling = filePath() + ".XXXXXX";
    int fd = ::mkstemp(sibling.data()); // mode 0600 from creation
    if (fd < 0)
        throw SettingsError(failure("open", sibling, errno));
    // Keeps errno from the failed call before close and unlink can replace it. It always throws,
    // so no step after a failed one runs.
    auto fail = [&](const char* call) {
        int error = errno;
        ::close(fd);
        ::unlink(sibling.c_str());
        throw SettingsError(failure(call, sibling, error));
    };
    if (::fchmod(fd, 0600) != 0)
        fail("fchmod");
    if (!writeAll(fd, bytes))
        fail("write");
    // The data must reach the disk before the rename; otherwise a crash could leave the settings
    // name on a file whose content was never written.
    if (::fsync(fd) != 0)
        fail("fsync");
    ::close(fd);
    // The descriptor is already closed, so this clears up by itself instead of using fail. The
    // previous settings file is still in place at this point.
    if (::rename(sibling.c_str(), filePath().c_str()) != 0) {
        int error = errno;
        ::unlink(sibling.c_str());
        throw SettingsError(failure("rename", filePath(), error));
    }
    // If this throws, the new settings have already replaced the old ones.
    if (::chmod(filePath().c_str(), 0600) != 0)
        throw SettingsError(failure("chmod", filePath(), errno));
}

} // namespace Pemblit
