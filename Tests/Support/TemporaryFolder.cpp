/*
 * Makes a uniquely named folder, reads and writes files below it, and deletes it in the
 * destructor. The path is fixed at construction, and the other methods build on it.
 */
#include "Support/TemporaryFolder.h"

#include "Support/FileContents.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pemblit::testsupport {

TemporaryFolder::TemporaryFolder(const std::string& prefix, const std::string& parent)
{
    const std::filesystem::path base = 
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = std::filesystem::canonical(pattern).string();
}

TemporaryFolder::~TemporaryFolder()
{
    // Cleanup errors are collected here and dropped, as an exception leaving a destructor would
    // end the program.
    std::error_code ignored;
    // A test may have taken the folder's own permissions away.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string TemporaryFolder::write(const std::string& name, const std::string& contents, bool executable) const
{
    const std::string full = *this / name;
    // For "a/b.txt" the folder a has to exist before the file can be created.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    FileContents::write(full, contents);
    if (executable)
        std::filesystem::permissions(full, std::filesystem::perms::owner_all);
    return full;
}

std::string TemporaryFolder::read(const std::string& name) const
{
    return FileContents::read(*this / name);
}

std::set<std::string> TemporaryFolder::names() const
{
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        found.insert(entry.path().filename().string());
    return found;
}

} // namespace pemblit::testsupport
