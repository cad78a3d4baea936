#pragma once

#include <set>
#include <string>

namespace pemblit::testsupport {

// A fresh folder under the temporary directory (or under `parent`), removed with everything in
// it when the object goes. Its path is resolved, so it compares equal to what realpath gives.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "pemblit", const std::string& parent = {});
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file (making its folders) and returns its full path.
    std::string write(const std::string& name, const std::string& contents, bool executable = false) const;
    std::string read(const std::string& name) const;
    // The names directly inside the folder.
    std::set<std::string> names() const;

private:
    std::string m_path;
};

} // namespace pemblit::testsupport
