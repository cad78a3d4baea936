#pragma once

#include <map>
#include <string>
#include <vector>

namespace pemblit::testsupport {

// Words for posix_spawn: owns the strings and the null-terminated array of pointers into them.
class SpawnWords {
public:
    explicit SpawnWords(std::vector<std::string> words) : m_words(std::move(words)) { point(); }
    // An environment as "NAME=value" entries.
    explicit SpawnWords(const std::map<std::string, std::string>& environment)
    {
        for (const auto& [name, value] : environment)
            m_words.push_back(name + "=" + value);
        point();
    }
    SpawnWords(const SpawnWords&) = delete;
    SpawnWords& operator=(const SpawnWords&) = delete;

    char* const* data() const { return m_pointers.data(); }
    const std::string& front() const { return m_words.front(); }

private:
    void point()
    {
        for (std::string& word : m_words)
            m_pointers.push_back(word.data());
        m_pointers.push_back(nullptr);
    }

    std::vector<std::string> m_words;
    std::vector<char*> m_pointers;
};

} // namespace pemblit::testsupport
