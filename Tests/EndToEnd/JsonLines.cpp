#include "JsonLines.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSON.h"

#include <fstream>
#include <thread>

namespace pemblit::endtoend {

using namespace std::chrono;

void JsonLines::readMore()
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= std::streamoff(m_offset))
        return;
    in.seekg(std::streamoff(m_offset));
    std::string chunk(size_t(size - std::streamoff(m_offset)), '\0');
    in.read(chunk.data(), std::streamsize(chunk.size()));
    chunk.resize(size_t(in.gcount()));
    m_offset += chunk.size();
    m_partial += chunk;
    for (size_t end; (end = m_partial.find('\n')) != std::string::npos;) {
        std::string line = m_partial.substr(0, end);
        m_partial.erase(0, end + 1);
        try {
            m_lines.push_back(JSON::parse(std::string_view(line)));
            m_raw.push_back(std::move(line));
        } catch (const JSError&) {
            // A line cut by a failed write; the writers never leave others.
        }
    }
}

std::optional<JSValue> JsonLines::find(const Test& test, milliseconds within, size_t from, size_t* index)
{
    const auto deadline = steady_clock::now() + within;
    size_t next = from;
    for (;;) {
        readMore();
        for (; next < m_lines.size(); ++next) {
            if (test(m_lines[next])) {
                if (index)
                    *index = next;
                return m_lines[next];
            }
        }
        if (steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(milliseconds(15));
    }
}

std::vector<JSValue> JsonLines::all(const Test& test)
{
    readMore();
    std::vector<JSValue> found;
    for (const JSValue& line : m_lines)
        if (test(line))
            found.push_back(line);
    return found;
}

size_t JsonLines::count()
{
    readMore();
    return m_lines.size();
}

std::string JsonLines::tail(size_t lines)
{
    readMore();
    std::string out;
    for (size_t i = m_raw.size() > lines ? m_raw.size() - lines : 0; i < m_raw.size(); ++i)
        out += m_raw[i].substr(0, 400) + "\n";
    return out;
}

} // namespace pemblit::endtoend
