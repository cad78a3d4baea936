/*
 * Composes an environment from a given one by putting a newly built search path in front of the
 * old PATH. The path starts with the folder of the first usable Node.js, found by walking fixed
 * places and then installed versions from newest to oldest, and goes on with the agents' folders,
 * one of which may come from the user's .npmrc. Nothing is kept between calls, so results depend
 * on the arguments, the file system and, for processEnvironment, the variables of this process.
 */
#include "Pemblit/Core/HelperEnvironment.h"

#include "Pemblit/Files/RegularFile.h"

#include <algorithm>
#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace Pemblit {

// Digit runs are never converted to integers, so a run of any length cannot overflow: leading
// zeros are skipped, the longer run is the larger, and runs of equal length compare as text. For
// "v9.1" and "v20.0" the "v" matches, then one digit against two gives -1. "v01" and "v1" compare
// as equal.
int HelperEnvironment::numericCompare(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0')
                ++si;
            while (sj < b.size() && b[sj] == '0')
                ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            if (int c = a.compare(si, ei - si, b, sj, ej - sj))
                return c;
            i = ei;
            j = ej;
            continue;
        }
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one string is used up here; the one that ends first is the smaller, so "v20" comes
    // before "v20.1".
    if (i == a.size() && j == b.size())
        return 0;
    return i == a.size() ? -1 : 1;
}

std::vector<std::string> HelperEnvironment::versionEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, so a version manager that is not
    // installed simply adds no candidates.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return numericCompare(a, b) > 0; });
    return names;
}

std::vector<std::string> HelperEnvironment::nodeCandidates(const std::string& home)
{
    std::vector<std::string> out = {
        "/opt/homebrew/bin/node",
        "/usr/local/bin/node",
        home + "/.local/share/fnm/aliases/default/bin/node",
        home + "/Library/Application Support/fnm/aliases/default/bin/node",
        home + "/.volta/bin/node",
    };
    const std::pair<std::string, const char*> versioned[] = {
        {home + "/.nvm/versions/node", "bin/node"},
        {home + "/.local/share/mise/installs/node", "bin/node"},
        {home + "/.local/share/fnm/node-versions", "installation/bin/node"},
    };
    // The manager's place in the table outranks the version: a v18 under .nvm is tried before a
    // v22 under mise.
    for (const auto& [folder, tail] : versioned)
        for (const std::string& entry : versionEntries(folder))
            out.push_back(folder + "/" + entry + "/" + tail);
    return out;
}

static std::string trimmedSpaces(const std::string& s)
{
    // White space other than line breaks (the lines are already split at those).
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b]))
        ++b;
    while (e > b && space(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The last usable "prefix" line wins, and one with an empty value leaves an earlier result alone.
// With "prefix = ~/.npm" the key and value are trimmed and "~/" is replaced, which gives home +
// "/.npm/bin".
std::optional<std::string> HelperEnvironment::npmFolder(const std::string& npmrc, const std::string& home)
{
    std::optional<std::string> folder;
    size_t start = 0;
    // The step past the last line sets start to size + 1, which ends the loop. A "\r\n" pair
    // yields one extra empty line, skipped below.
    while (start <= npmrc.size()) {
        size_t end = npmrc.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = npmrc.size();
        std::string line = npmrc.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        // At most one split at the first "=", empty pieces dropped.
        std::vector<std::string> pieces;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            pieces.push_back(line);
        } else {
            if (eq > 0)
                pieces.push_back(line.substr(0, eq));
            // Only the first "=" splits, so a value may itself contain "=".
            if (eq + 1 < line.size())
                pieces.push_back(line.substr(eq + 1));
        }
        if (pieces.size() != 2)
            continue;
        std::string key = trimmedSpaces(pieces[0]);
        std::string value = trimmedSpaces(pieces[1]);
        if (key != "prefix" || value.empty())
            continue;
        if (value.rfind("~/", 0) == 0)
            value = home + "/" + value.substr(2);
        folder = value + "/bin";
    }
    return folder;
}

namespace {

// A small configuration file, empty unless it is a regular file of at most 1 MiB (see RegularFile).
std::string readConfig(const std::string& path)
{
    std::string text;
    return RegularFile::read(path, std::size_t(1) << 20, text) ? text : std::string();
}

} // namespace

std::vector<std::string> HelperEnvironment::agentFolders(const std::string& home)
{
    const std::string npmrc = readConfig(home + "/.npmrc");
    std::vector<std::string> list = {
        home + "/.local/bin",        "/opt/homebrew/bin",      "/usr/local/bin",
        home + "/.volta/bin",        home + "/.bun/bin",       home + "/.local/share/mise/shims",
        home + "/.asdf/shims",
    };
    if (std::optional<std::string> npm = npmFolder(npmrc, home))
        list.push_back(*npm);
    for (const char* tail : {"/.npm-global/bin", "/Library/pnpm", "/.claude/local"})
        list.push_back(home + tail);

    // A repeated folder keeps its first, most preferred place: an npm prefix of "~/.local" yields
    // the .local/bin that already heads the list and is not added again.
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& folder : list)
        if (seen.insert(folder).second)
            out.push_back(folder);
    out.push_back("/usr/bin");
    out.push_back("/bin");
    return out;
}

std::optional<std::string> HelperEnvironment::nodeFolder(const std::string& home, const IsExecutable& isExecutable)
{
    // The candidates all contain a slash, so the cut is well defined: "/usr/local/bin/node" gives
    // "/usr/local/bin".
    for (const std::string& candidate : nodeCandidates(home))
        if (isExecutable(candidate))
            return candidate.substr(0, candidate.rfind('/'));
    return std::nullopt;
}

HelperEnvironment::Environment HelperEnvironment::compose(const Environment& current, const std::string& home,
                                                          const IsExecutable& isExecutable)
{
    // Works on a copy, so the caller's map keeps its key and its PATH.
    Environment env = current;
    env.erase("OPENAI_API_KEY");
    std::string path;
    // Node.js goes first so that its folder wins over another node found in the agents' folders.
    // Without a usable one the path starts directly with those folders.
    if (std::optional<std::string> node = nodeFolder(home, isExecutable))
        path = *node + ":";
    std::vector<std::string> folders = agentFolders(home);
    for (size_t i = 0; i < folders.size(); ++i)
        path += (i ? ":" : "") + folders[i];
    auto old = current.find("PATH");
    path += ":" + (old == current.end() ? std::string() : old->second);
    env["PATH"] = path;
    return env;
}

HelperEnvironment::Environment HelperEnvironment::processEnvironment()
{
    Environment env;
    // The array pointer itself can be null, for example after clearenv. Each entry is split at its
    // first "=", so "A=b=c" gives "A" the value "b=c"; if a name occurs twice, emplace keeps the
    // first.
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

bool HelperEnvironment::isExecutableFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a program counts. The regular-file test is needed
    // because access with X_OK also succeeds for a folder that can be searched.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace Pemblit
