#pragma once

#include "Pemblit/Core/SavedSettings.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace Pemblit {

// A failure to read or write the settings. When the file could not be read, its bytes were
// copied aside first (`keptAs`), so a later save of this run's values loses nothing.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const std::string& message, std::optional<std::string> keptAs = std::nullopt)
        : std::runtime_error(message), keptAs(std::move(keptAs))
    {
    }
    std::optional<std::string> keptAs;
};

// The settings folder and its "settings.json"; with no settings file yet, the project
// configuration of the helper's "session.json" is imported once. Folder 0700, file 0600 from
// creation (and made so at load when they were wider), written through a sibling that is renamed
// over the file. Only regular files are read, and only up to a size cap.
class LocalSettings {
public:
    explicit LocalSettings(std::string directory) : m_directory(std::move(directory)) {}

    const std::string& directory() const { return m_directory; }
    std::string filePath() const { return m_directory + "/settings.json"; }

    // $XDG_DATA_HOME/Pemblit, else ~/.local/share/Pemblit (the helper's default data folder).
    static std::string defaultDirectory();

    SavedSettings load() const;
    void save(const SavedSettings& settings) const;

private:
    SavedSettings importPreviousSession() const;
    void makePrivate(int fd, const struct stat& file) const;
    std::string keepAside(int fd) const;

    std::string m_directory;
};

} // namespace Pemblit
