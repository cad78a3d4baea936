/*
 * Suggests project folders from the places where codex and claude sessions were run. `find`
 * collects sessions from both kinds of log, each a working folder with the log's modification
 * time, and `rank` turns them into existing project roots, newest first, without home, temporary
 * folders and projects already known. Logs are visited newest first where possible and under fixed
 * caps, so a long history costs a bounded amount of reading. Files and folders that can't be read
 * are skipped, since a suggestion is not worth an error.
 */
#include "PemblitCore/Suggestions/ProjectSuggestions.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSRuntime.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unistd.h>

extern char** environ;

namespace pemblit {

namespace {

// Logs and ".git" files are read only when they are regular files: a FIFO in their place would
// block the search for the rest of the run, and a device would never end.
int openRegular(const std::string& path)
{
    // `O_NONBLOCK` lets the open of a FIFO return at once instead of waiting for a writer. The
    // type is then checked on the open descriptor, so the file checked is the one that will be
    // read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}


// Caps the log files looked at per source, counted before their times are compared.
constexpr size_t maxLogFiles = 3000;
// Caps the sessions taken from codex logs, because many of them can share one folder.
constexpr size_t maxCodexSessions = 200;
// Caps the different folders from codex logs, and the claude logs that are opened.
constexpr size_t maxFolders = 40;
// Lines read from one claude log before the search for a folder in it is given up.
constexpr size_t maxClaudeLines = 64;
constexpr size_t readSize = 65536;

using Date = ProjectSuggestions::Date;

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isASCII(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Gives the composed form (NFC) in UTF-16, so an accented letter stored as one character or as
// letter plus mark compares equal. If ICU reports a failure, the unchanged text is used and the
// order is merely less exact.
std::u16string normalized(const std::string& text)
{
    const JSString units(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return units.u16();
    // Composition to NFC can lengthen UTF-16 text at most threefold, so this buffer is large
    // enough without a first call to measure.
    std::u16string out(units.length() * 3 + 1, u'\0');
    const int32_t length = unorm2_normalize(nfc, units.data(), static_cast<int32_t>(units.length()),
                                            out.data(), static_cast<int32_t>(out.size()), &status);
    if (U_FAILURE(status)) return units.u16();
    out.resize(static_cast<size_t>(length));
    return out;
}

// Unicode scalar order with canonically equivalent texts equal: below 0, 0 or above 0.
int compareText(const std::string& a, const std::string& b)
{
    // ASCII text is already normalised and its byte order is its character order, so this shortcut
    // gives the same answer as the long way.
    if (isASCII(a) && isASCII(b)) return a.compare(b);
    const std::u16string left = normalized(a);
    const std::u16string right = normalized(b);
    // `true` asks for code point order. By plain UTF-16 units, U+1F600 would sort before U+FF21,
    // because its first unit is 0xD83D.
    return u_strCompare(left.data(), static_cast<int32_t>(left.size()), right.data(),
                        static_cast<int32_t>(right.size()), true);
}

// Date-named folders and logs come out latest first this way, "2025" before "2024", which lets the
// callers stop at a cap and still hold the recent ones.
void sortDescending(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return compareText(a, b) > 0; });
}

// Follows symbolic links, so a link to a folder counts as a folder.
bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Date dateOf(const struct timespec& time)
{
    const auto since = std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    return Date(std::chrono::duration_cast<Date::duration>(since));
}

// Refuses relative paths and values that are not strings: a relative folder from a log would
// otherwise be resolved against this process's own working folder.
std::optional<std::string> absolute(const JSValue& value)
{
    const JSString* text = value.stringValue();
    if (!text || !text->startsWith("/")) return std::nullopt;
    return text->utf8();
}

// A broken line, such as the last one of a log still being written, costs only that line.
std::optional<JSValue> parseLine(const std::string& line)
{
    try {
        return JSON::parseUTF8(line.data(), line.size());
    } catch (...) {
        return std::nullopt;
    }
}

// An empty variable counts as unset, so `CODEX_HOME=""` leads to the default folder and not to
// "/sessions".
std::optional<std::string> environmentValue(const ProjectSuggestions::Environment& environment,
                                            const std::string& name)
{
    const auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

// Removes one slash at most and leaves "/" whole, since an empty string would no longer name the
// root.
std::string withoutTrailingSlash(const std::string& folder)
{
    if (folder.size() > 1 && folder.back() == '/') return folder.substr(0, folder.size() - 1);
    return folder;
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string, which ends
// the climb in `projectRoot`.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

// The reader owns the descriptor it was given, so callers must not close it themselves.
ProjectSuggestions::LineReader::~LineReader()
{
    if (m_fd >= 0) ::close(m_fd);
}

// Serves lines from the buffer first and reads more only when no line feed is left in it. A line
// longer than `maxLine` is reported as `tooLong` without its bytes, and the following line is read
// normally. Nullopt means the end.
std::optional<ProjectSuggestions::LineReader::Line> ProjectSuggestions::LineReader::next()
{
    bool tooLong = false;
    for (;;) {
        const size_t feed = m_buffer.find('\n');
        if (feed != std::string::npos) {
            Line line;
            if (tooLong || feed > maxLine) {
                line.tooLong = true;
            } else {
                line.bytes = m_buffer.substr(0, feed);
            }
            // What follows the feed stays in the buffer for the next call, and the tail of an
            // overlong line goes with the erased part.
            m_buffer.erase(0, feed + 1);
            return line;
        }
        if (m_atEnd) {
            // A last line without a feed still counts as a line, even if it was overlong; only an
            // empty rest ends the file.
            if (m_buffer.empty() && !tooLong) return std::nullopt;
            Line line;
            line.tooLong = tooLong;
            if (!tooLong) line.bytes = std::move(m_buffer);
            m_buffer.clear();
            return line;
        }
        const size_t had = m_buffer.size();
        // Grows the buffer to read straight into it, then cuts it back to the bytes received. An
        // error or a missing descriptor counts as zero bytes.
        m_buffer.resize(had + readSize);
        ssize_t count;
        do {
            count = m_fd >= 0 ? ::read(m_fd, m_buffer.data() + had, readSize) : -1;
        } while (count < 0 && errno == EINTR);
        m_buffer.resize(had + static_cast<size_t>(std::max<ssize_t>(count, 0)));
        // A read error is treated as the end of the file, so the bytes already received are still
        // handed out as the last line.
        if (count <= 0) m_atEnd = true;
        // Never keep more than one line's worth of bytes without a line feed.
        if (m_buffer.size() > maxLine && m_buffer.find('\n', had) == std::string::npos) {
            // The start of the line is thrown away while reading goes on. `tooLong` remembers
            // this, otherwise the remainder up to the feed would pass for a complete line. The
            // search above can start at `had` because earlier bytes were already known to hold no
            // feed.
            m_buffer.clear();
            tooLong = true;
        }
    }
}

std::vector<JSString> ProjectSuggestions::find(const std::vector<Source>& sources,
                                               const Environment& environment,
                                               const std::vector<JSString>& existing, size_t limit)
{
    const std::string home = homeDirectory(environment);
    // Without a home folder neither the default log places nor the limit for the git search can be
    // worked out.
    if (sources.empty() || home.empty()) return {};
    const std::string codexHome = environmentValue(environment, "CODEX_HOME").value_or(home + "/.codex");
    const std::string claudeHome =
        environmentValue(environment, "CLAUDE_CONFIG_DIR").value_or(home + "/.claude");
    const auto uses = [&](Source source) {
        return std::find(sources.begin(), sources.end(), source) != sources.end();
    };

    std::vector<Session> sessions;
    if (uses(Source::codex)) {
        auto found = codexSessions(codexHome + "/sessions");
        sessions.insert(sessions.end(), found.begin(), found.end());
    }
    if (uses(Source::claude)) {
        auto found = claudeSessions(claudeHome + "/projects");
        sessions.insert(sessions.end(), found.begin(), found.end());
    }

    // Roots are compared after links are resolved, so the `/private` forms are listed beside the
    // short ones that link to them on macOS.
    std::vector<std::string> excluded = {
        "/tmp", "/private/tmp", "/var/tmp", "/private/var/tmp", "/var/folders", "/private/var/folders"};
    if (auto temporary = environmentValue(environment, "TMPDIR")) excluded.push_back(*temporary);
    // The agents' own folders hold settings and logs; a session run inside them doesn't make them
    // a project.
    excluded.push_back(codexHome);
    excluded.push_back(claudeHome);

    std::vector<std::string> folders;
    folders.reserve(existing.size());
    for (const JSString& folder : existing)
        folders.push_back(folder.utf8());

    std::vector<JSString> result;
    for (const std::string& root : rank(sessions, home, folders, excluded, limit))
        result.emplace_back(root);
    return result;
}

ProjectSuggestions::Environment ProjectSuggestions::processEnvironment()
{
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        // Splits at the first equals sign, so "A=b=c" gives "b=c" for A. If a name occurs twice,
        // the first entry stays.
        const size_t equals = text.find('=');
        if (equals != std::string::npos) environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

std::string ProjectSuggestions::homeDirectory(const Environment& environment)
{
    const auto found = environment.find("HOME");
    // Passes an empty `HOME` on as it is, unlike `environmentValue`, and leaves the choice of a
    // fallback to the runtime.
    return JSRuntime::homeDirectory(found == environment.end() ? std::nullopt : std::optional(found->second));
}

// Works in two steps: sessions are merged by the folder they name, then by the project root that
// folder belongs to. The latest time wins in both, so work in two subfolders of a repository
// yields one suggestion with the newer date.
std::vector<std::string> ProjectSuggestions::rank(const std::vector<Session>& sessions,
                                                  const std::string& home,
                                                  const std::vector<std::string>& existing,
                                                  const std::vector<std::string>& excluded, size_t limit)
{
    const std::string realHome = realPath(home).value_or(home);
    std::vector<std::string> existingFolders;
    // A known project whose folder is gone can't be resolved and is compared as written.
    for (const std::string& folder : existing)
        existingFolders.push_back(realPath(folder).value_or(folder));
    std::vector<std::string> excludedFolders;
    for (const std::string& folder : excluded) {
        // Both spellings are kept, as written and resolved, so an entry still applies if it does
        // not exist or is reached through a link.
        excludedFolders.push_back(folder);
        if (auto resolved = realPath(folder)) excludedFolders.push_back(*resolved);
    }

    // Merging first means each folder's links and git root are looked up once, however many
    // sessions ran there.
    std::map<std::string, Date> newest;
    for (const Session& session : sessions) {
        auto [place, inserted] = newest.emplace(session.cwd, session.lastActive);
        if (!inserted && session.lastActive > place->second) place->second = session.lastActive;
    }

    std::map<std::string, Date> roots;
    const auto inside = [](const std::vector<std::string>& folders, const std::string& path) {
        return std::any_of(folders.begin(), folders.end(),
                           [&](const std::string& folder) { return contains(folder, path); });
    };
    for (const auto& [cwd, date] : newest) {
        const auto resolved = realPath(cwd);
        // Folders deleted or replaced by a file since the session can't be opened as a project.
        if (!resolved || !isDirectory(*resolved)) continue;
        const std::string root = projectRoot(*resolved, realHome);
        // Drops home and everything above it. With home "/Users/me" this removes "/Users/me",
        // "/Users" and "/", while "/Users/me/site" passes.
        if (contains(root, realHome)) continue;
        // Works downwards only: a folder inside a known project is dropped, but a parent of one
        // can still be suggested.
        if (inside(excludedFolders, root) || inside(existingFolders, root)) continue;
        auto [place, inserted] = roots.emplace(root, date);
        if (!inserted && date > place->second) place->second = date;
    }

    std::vector<std::pair<std::string, Date>> ordered(roots.begin(), roots.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        // Equal times fall back to the path, so the list does not change between runs on the same
        // logs.
        return compareText(a.first, b.first) < 0;
    });
    std::vector<std::string> result;
    for (size_t i = 0; i < ordered.size() && i < limit; ++i)
        result.push_back(ordered[i].first);
    return result;
}

// Logs lie in year, month and day folders, and `folders` lists each level latest first. The walk
// can therefore stop at the cap with the latest days in hand, after which modification times
// decide the order in which logs are opened.
std::vector<ProjectSuggestions::Session> ProjectSuggestions::codexSessions(const std::string& folder)
{
    std::vector<std::string> files;
    const auto walk = [&] {
        for (const std::string& year : folders(folder)) {
            for (const std::string& month : folders(year)) {
                for (const std::string& day : folders(month)) {
                    std::vector<std::string> names;
                    // An unreadable day leaves `names` empty and the walk goes on with the next
                    // day.
                    try {
                        names = entries(day);
                    } catch (...) {
                    }
                    std::erase_if(names, [](const std::string& name) {
                        return !startsWith(name, "rollout-") || !endsWith(name, ".jsonl");
                    });
                    sortDescending(names);
                    for (const std::string& name : names)
                        files.push_back(day + "/" + name);
                    // Checked only after a whole day has been added, so the list can overshoot the
                    // cap; it is cut back after the walk.
                    if (files.size() >= maxLogFiles) return;
                }
            }
        }
    };
    walk();
    if (files.size() > maxLogFiles) files.resize(maxLogFiles);

    std::vector<Session> sessions;
    std::set<std::string> distinct;
    for (const auto& [path, date] : newestFirst(files)) {
        // Either cap ends the search: 200 sessions in one folder stop it just as 40 different
        // folders do.
        if (sessions.size() >= maxCodexSessions || distinct.size() >= maxFolders) break;
        const int fd = openRegular(path);
        if (fd < 0) continue;
        std::optional<LineReader::Line> line;
        {
            // The inner block destroys the reader, and so closes the log, before the next one is
            // opened.
            LineReader reader(fd);
            // Only the first line is read, because `codexCwd` accepts nothing but the
            // `session_meta` record expected there.
            line = reader.next();
        }
        if (!line || line->tooLong) continue;
        if (auto cwd = codexCwd(line->bytes)) {
            sessions.push_back({*cwd, date});
            distinct.insert(*cwd);
        }
    }
    return sessions;
}

std::optional<std::string> ProjectSuggestions::codexCwd(const std::string& line)
{
    const auto record = parseLine(line);
    if (!record || !record->isObject() || !(*record)["type"].strictEquals("session_meta"))
        return std::nullopt;
    const JSValue payload = (*record)["payload"];
    if (!payload.isObject()) return std::nullopt;
    return absolute(payload["cwd"]);
}

// Each project folder contributes only its most recently changed log, which stands for the whole
// folder. The cap on files runs across all project folders together, and the chosen logs are
// opened only after they have been sorted by time.
std::vector<ProjectSuggestions::Session> ProjectSuggestions::claudeSessions(const std::string& folder)
{
    std::vector<std::pair<std::string, Date>> candidates;
    size_t taken = 0;
    for (const std::string& project : folders(folder)) {
        if (taken >= maxLogFiles) break;
        std::vector<std::string> names;
        try {
            names = entries(project);
        } catch (...) {
        }
        std::vector<std::string> logs;
        for (const std::string& name : names) {
            if (taken >= maxLogFiles) break;
            if (!endsWith(name, ".jsonl")) continue;
            logs.push_back(project + "/" + name);
            ++taken;
        }
        const auto ordered = newestFirst(logs);
        if (!ordered.empty()) candidates.push_back(ordered.front());
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    std::vector<Session> sessions;
    // The cap counts logs opened, not folders found, so a log without a usable `cwd` still uses up
    // one of the 40 places.
    for (size_t i = 0; i < candidates.size() && i < maxFolders; ++i)
        if (auto cwd = claudeCwd(candidates[i].first)) sessions.push_back({*cwd, candidates[i].second});
    return sessions;
}

std::optional<std::string> ProjectSuggestions::claudeCwd(const std::string& path)
{
    const int fd = openRegular(path);
    if (fd < 0) return std::nullopt;
    LineReader reader(fd);
    // Counts skipped lines too, so a log that never names its folder costs at most 64 lines.
    for (size_t count = 0; count < maxClaudeLines; ++count) {
        const auto line = reader.next();
        if (!line) break;
        // A plain text search spares parsing long records that can't contain the member. It may
        // also hit a nested `cwd` or quoted text, so the parsed record is still asked for its own
        // top-level member.
        if (line->tooLong || line->bytes.find("\"cwd\"") == std::string::npos) continue;
        const auto record = parseLine(line->bytes);
        if (!record || !record->isObject()) continue;
        if (auto cwd = absolute((*record)["cwd"])) return cwd;
    }
    return std::nullopt;
}

std::vector<std::string> ProjectSuggestions::entries(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) throw std::system_error(errno, std::generic_category(), folder);
    std::vector<std::string> names;
    // `readdir` returns null both at the end and on an error; only `errno` tells them apart, so it
    // has to be zero beforehand.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // Saved before `closedir`, which may change `errno`.
    const int failure = errno;
    ::closedir(listing);
    // A listing that broke off is reported as a failure and not returned as if it were complete.
    if (failure != 0) throw std::system_error(failure, std::generic_category(), folder);
    return names;
}

// Returns full paths of the visible subfolders, latest name first. An unreadable or missing folder
// gives an empty list, which is the usual case when an agent was never used here.
std::vector<std::string> ProjectSuggestions::folders(const std::string& folder)
{
    std::vector<std::string> names;
    try {
        names = entries(folder);
    } catch (...) {
        return {};
    }
    std::erase_if(names, [](const std::string& name) { return startsWith(name, "."); });
    sortDescending(names);
    std::vector<std::string> result;
    for (const std::string& name : names) {
        std::string full = folder + "/" + name;
        if (isDirectory(full)) result.push_back(std::move(full));
    }
    return result;
}

std::vector<std::pair<std::string, Date>>
ProjectSuggestions::newestFirst(const std::vector<std::string>& paths)
{
    std::vector<std::pair<std::string, Date>> files;
    for (const std::string& path : paths) {
        struct stat info {};
        // `lstat` does not follow links, so a symbolic link is left out even if it leads to a log.
        // Files that vanished since the listing are left out too.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        files.emplace_back(path, dateOf(info.st_mtim));
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return files;
}

std::optional<std::string> ProjectSuggestions::realPath(const std::string& path)
{
    // JSON text can contain a zero character, at which the C call would stop and resolve a
    // shorter, different path.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    // With a null buffer `realpath` allocates the result, which must be released with `free`.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// Climbs from `path` to the nearest folder with a `.git` entry; without one, `path` itself is the
// root. "/Users/me/site/src" becomes "/Users/me/site" if that holds `.git`.
std::string ProjectSuggestions::projectRoot(const std::string& path, const std::string& home)
{
    // Inside home the climb ends at home, which is not examined itself: a repository kept in the
    // home folder would otherwise swallow every folder below it.
    const std::string stop = contains(home, path) ? withoutTrailingSlash(home) : std::string("/");
    std::string current = path;
    for (;;) {
        if (current.empty() || current == stop || current == "/") return path;
        const std::string git = current + "/.git";
        struct stat info {};
        if (::stat(git.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) return current;
            // A `.git` file marks a linked worktree or a submodule. A worktree is led back to its
            // main repository, while anything else that can't be followed keeps the folder it was
            // found in.
            return mainRepository(git).value_or(current);
        }
        current = parentOf(current);
    }
}

// Reads the `gitdir:` line of a `.git` file and cuts it at the worktree marker. "gitdir:
// /w/site/.git/worktrees/fix" gives "/w/site". A submodule's target has no such marker and gives
// nullopt, so it remains a project of its own.
std::optional<std::string> ProjectSuggestions::mainRepository(const std::string& gitFile)
{
    const int fd = openRegular(gitFile);
    if (fd < 0) return std::nullopt;
    std::string head(4096, '\0');
    size_t filled = 0;
    bool failed = false;
    // A single `read` may return less than asked for, so the loop goes on until the 4096 bytes are
    // full, the file ends or an error occurs.
    while (filled < head.size()) {
        const ssize_t count = ::read(fd, head.data() + filled, head.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) failed = true;
        if (count <= 0) break;
        filled += static_cast<size_t>(count);
    }
    ::close(fd);
    head.resize(filled);
    if (failed || !JSString::isValidUTF8(head.data(), head.size())) return std::nullopt;

    std::string first;
    // Finds the first line that is not empty. On the last line `end` is the size, so `start` moves
    // one past it and the loop ends.
    for (size_t start = 0; start <= head.size();) {
        size_t end = head.find('\n', start);
        if (end == std::string::npos) end = head.size();
        if (end > start) {
            first = head.substr(start, end - start);
            break;
        }
        start = end + 1;
    }
    constexpr std::string_view prefix = "gitdir: ";
    if (!startsWith(first, prefix)) return std::nullopt;
    std::string target = first.substr(prefix.size());
    const size_t begin = target.find_first_not_of(" \t");
    const size_t end = target.find_last_not_of(" \t");
    target = begin == std::string::npos ? std::string() : target.substr(begin, end - begin + 1);
    constexpr std::string_view worktrees = "/.git/worktrees/";
    // Takes the last marker, so the cut falls at the innermost repository if the path contains the
    // marker twice.
    const size_t marker = target.rfind(worktrees);
    if (!startsWith(target, "/") || marker == std::string::npos) return std::nullopt;
    const auto main = realPath(target.substr(0, marker));
    // The main repository may have been moved or deleted since the worktree was made.
    if (!main || !isDirectory(*main)) return std::nullopt;
    return main;
}

// Compares whole path parts: the added slash keeps "/w/site" from containing "/w/site2". A folder
// contains itself, which the callers rely on to drop home and known projects. The texts are
// compared as they are, so both should be resolved beforehand.
bool ProjectSuggestions::contains(const std::string& folder, const std::string& path)
{
    const std::string base = withoutTrailingSlash(folder);
    if (path == base) return true;
    // The root needs its own case, since adding a slash would give "//", which no resolved path
    // starts with.
    if (base == "/") return startsWith(path, "/");
    return startsWith(path, base + "/");
}

} // namespace pemblit
