#pragma once

// ProjectSuggestions: up to a few project folders the person worked on recently with a coding
// agent, found in the agents' own logs (Codex rollouts, Claude Code projects). Each working
// folder is lifted to its git project root (worktrees lead back to their main repository);
// temporary and agent folders, the home folder and existing projects are left out. Reads are
// bounded in files, lines and bytes. Synchronous and stateless: the engine runs it off its
// loop. Paths here are platform (UTF-8) strings.

#include "PemblitCore/JS/JSString.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pemblit {

class ProjectSuggestions {
public:
    ProjectSuggestions() = delete;

    static constexpr size_t limit = 5;

    enum class Source { codex, claude };
    using Environment = std::map<std::string, std::string>;
    using Date = std::chrono::system_clock::time_point;

    struct Session {
        std::string cwd;
        Date lastActive;
        bool operator==(const Session&) const = default;
    };

    // Reads a file line by line without ever holding more than one bounded line.
    class LineReader {
    public:
        static constexpr size_t maxLine = 1048576;

        struct Line {
            // Set for a line longer than maxLine; its bytes are dropped.
            bool tooLong = false;
            // Without the line feed; a carriage return stays.
            std::string bytes;
        };

        // Takes ownership of the descriptor.
        explicit LineReader(int descriptor) : m_fd(descriptor) {}
        ~LineReader();
        LineReader(const LineReader&) = delete;
        LineReader& operator=(const LineReader&) = delete;

        // None once the file is done.
        std::optional<Line> next();

    private:
        int m_fd;
        std::string m_buffer;
        bool m_atEnd = false;
    };

    // Best first, at most `limit`.
    static std::vector<JSString> find(const std::vector<Source>& sources, const Environment& environment,
                                      const std::vector<JSString>& existing, size_t limit);
    // The helper process's own environment.
    static Environment processEnvironment();

    static std::vector<std::string> rank(const std::vector<Session>& sessions, const std::string& home,
                                         const std::vector<std::string>& existing,
                                         const std::vector<std::string>& excluded, size_t limit);
    // Newest first.
    static std::vector<Session> codexSessions(const std::string& folder);
    static std::vector<Session> claudeSessions(const std::string& folder);
    static std::optional<std::string> codexCwd(const std::string& line);
    static std::optional<std::string> claudeCwd(const std::string& path);

    // The names in the folder; throws std::system_error when it cannot be listed.
    static std::vector<std::string> entries(const std::string& folder);
    // Full paths of the visible subfolders, in descending name order.
    static std::vector<std::string> folders(const std::string& folder);
    // Regular files with their modification dates, newest first.
    static std::vector<std::pair<std::string, Date>> newestFirst(const std::vector<std::string>& paths);
    static std::optional<std::string> realPath(const std::string& path);
    static std::string projectRoot(const std::string& path, const std::string& home);
    // For a worktree's ".git" file, the folder of the main repository.
    static std::optional<std::string> mainRepository(const std::string& gitFile);
    // Whether the path is the folder or lies inside it.
    static bool contains(const std::string& folder, const std::string& path);
    // The home folder as Node's os.homedir() finds it: HOME when set, else the user database.
    static std::string homeDirectory(const Environment& environment);
};

} // namespace pemblit
