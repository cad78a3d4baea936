#include "Pemblit/Core/LocalSettings.h"

#include "Pemblit/State/RecordReader.h"
#include "PemblitCore/JS/JSON.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pemblit {

namespace {

std::string failure(const std::string& call, const std::string& path, int error)
{
    return call + " " + path + ": " + std::strerror(error);
}

// Whole-file read; false with errno set when the file cannot be opened or read.
bool readFile(const std::string& path, std::string& into)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    into.clear();
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (n == 0)
            break;
        into.append(buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, const std::string& bytes)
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
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw SettingsError(failure("mkdir", part, errno));
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw SettingsError(failure("stat", path, errno));
    if (!S_ISDIR(st.st_mode))
        throw SettingsError(failure("mkdir", path, ENOTDIR));
}

} // namespace

std::string LocalSettings::defaultDirectory()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return std::string(data) + "/Pemblit";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Pemblit";
}

SavedSettings LocalSettings::load() const
{
    std::string bytes;
    if (!readFile(filePath(), bytes)) {
        if (errno == ENOENT)
            return importPreviousSession();
        throw SettingsError(failure("open", filePath(), errno));
    }
    try {
        return SavedSettings::decode(bytes);
    } catch (const DecodeError& e) {
        throw SettingsError(e.what(), keepAside(bytes));
    }
}

// A copy of an unreadable file beside it, so that saving this run's values does not lose it.
std::string LocalSettings::keepAside(const std::string& bytes) const
{
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = m_directory + "/settings.unreadable-" + stamp +
                           (attempt ? "-" + std::to_string(attempt) : std::string()) + ".json";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        bool ok = writeAll(fd, bytes);
        ::close(fd);
        if (!ok) {
            ::unlink(path.c_str());
            return {};
        }
        return path;
    }
    return {};
}

SavedSettings LocalSettings::importPreviousSession() const
{
    std::string bytes;
    if (!readFile(m_directory + "/session.json", bytes))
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

    std::string sibling = filePath() + ".XXXXXX";
    int fd = ::mkstemp(sibling.data()); // mode 0600 from creation
    if (fd < 0)
        throw SettingsError(failure("open", sibling, errno));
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
    if (::fsync(fd) != 0)
        fail("fsync");
    ::close(fd);
    if (::rename(sibling.c_str(), filePath().c_str()) != 0) {
        int error = errno;
        ::unlink(sibling.c_str());
        throw SettingsError(failure("rename", filePath(), error));
    }
    if (::chmod(filePath().c_str(), 0600) != 0)
        throw SettingsError(failure("chmod", filePath(), errno));
}

} // namespace Pemblit
