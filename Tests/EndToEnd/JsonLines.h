#pragma once

#include "PemblitCore/JS/JSValue.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pemblit::endtoend {

// A file of JSON lines that another process appends to, read as it grows. Waits look at the
// lines read so far, then at new ones, until the deadline.
class JsonLines {
public:
    using Test = std::function<bool(const JSValue&)>;

    explicit JsonLines(std::string path) : m_path(std::move(path)) {}

    // The first line (from `from` on) that passes the test; its index goes to `index`.
    std::optional<JSValue> find(const Test& test, std::chrono::milliseconds within, size_t from = 0,
                                size_t* index = nullptr);
    // Every line read so far that passes the test.
    std::vector<JSValue> all(const Test& test);
    size_t count();
    // The last lines, shortened, for failure messages.
    std::string tail(size_t lines = 8);

private:
    void readMore();

    std::string m_path;
    size_t m_offset = 0;
    std::string m_partial;
    std::vector<std::string> m_raw;
    std::vector<JSValue> m_lines;
};

} // namespace pemblit::endtoend
