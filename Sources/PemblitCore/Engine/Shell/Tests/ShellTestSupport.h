#pragma once

// Shared pieces of the shell tests: a temporary folder, a manual loop that can wait for
// work handed back from side threads, and transcript reading.

#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSPromise.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace pemblit::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pemblit-shell-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        char* made = ::mkdtemp(buffer.data());
        // Resolved, so paths compare equal to what realpath gives.
        m_path = std::filesystem::canonical(made ? made : "/tmp").string();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A manual loop whose driver can wait for results that side threads post back.
class DrivenLoop {
public:
    explicit DrivenLoop(double start = 1000) : loop(start) {
        loop.onPost = [this] {
            std::lock_guard<std::mutex> guard(m_lock);
            m_posted = true;
            m_wake.notify_all();
        };
    }

    // Runs tasks until nothing is queued and no side work is outstanding.
    void settle() {
        for (;;) {
            loop.runUntilIdle();
            if (loop.isIdle()) return;
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait_for(guard, std::chrono::seconds(10), [this] { return m_posted; });
            m_posted = false;
        }
    }

    JSLoop loop;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_posted = false;
};

inline std::vector<JSValue> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<JSValue> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(JSON::parse(std::string_view(line)));
    return lines;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline std::string compact(const JSValue& value) {
    return JSON::stringify(value)->utf8();
}

// The error a settled promise failed with.
template <class T> std::exception_ptr failureOf(const JSPromise<T>& promise) {
    auto settled = promise.settled();
    return settled && !settled->ok() ? settled->error() : nullptr;
}

// The absolute path of node on PATH, or empty.
inline std::string findNode() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / "node";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

inline std::string runCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, count);
        ::pclose(pipe);
    }
    return out;
}

} // namespace pemblit::testing
